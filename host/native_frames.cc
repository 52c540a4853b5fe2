/*
 * Splits a byte stream into frames and builds frames for the way back. Next reads the four length
 * bytes and then the body through ReadFully, which hides how the input splits its reads. It leaves
 * the input at the next frame's start unless the input ended or failed.
 */
#include "host/native_frames.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace plumo {

size_t FrameReader::ReadFully(char* data, size_t size, int* code) {
  std::array<char, 4096> discarded;
  size_t done = 0;
  while (done < size) {
    // Discarded bytes go through the small buffer piece by piece, so a huge frame costs no memory.
    const size_t wanted = data ? size - done : std::min(size - done, discarded.size());
    const std::ptrdiff_t got = input_.Read(data ? data + done : discarded.data(), wanted, code);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

Frame FrameReader::Next() {
  Frame frame;
  char header[sizeof(uint32_t)];
  int code = 0;
  const size_t got = ReadFully(header, sizeof header, &code);
  // The code comes first: a read that fails at once also gives 0 bytes and would pass for a clean
  // end.
  if (code != 0) return Frame{Frame::Kind::kReadFailed, {}, 0, code};
  if (got == 0) return frame;
  if (got < sizeof header) return Frame{Frame::Kind::kTruncated, {}, 0, 0};
  std::memcpy(&frame.length, header, sizeof header);

  const bool oversized = frame.length > kLongestRequest;
  // The body is sized only after the length check, so an announced length cannot force a large
  // allocation.
  if (!oversized) frame.body.resize(frame.length);
  const size_t read = ReadFully(oversized ? nullptr : frame.body.data(), frame.length, &code);
  if (code != 0) {
    frame.kind = Frame::Kind::kReadFailed;
    frame.code = code;
  } else if (read < frame.length) {
    frame.kind = Frame::Kind::kTruncated;
  } else {
    frame.kind = oversized ? Frame::Kind::kOversized : Frame::Kind::kMessage;
  }
  if (frame.kind != Frame::Kind::kMessage) frame.body.clear();
  return frame;
}

std::string FrameOf(std::string_view json) {
  const auto length = static_cast<uint32_t>(json.size());
  std::string frame(sizeof length, '\0');
  std::memcpy(frame.data(), &length, sizeof length);
  frame += json;
  return frame;
}

}  // namespace plumo
