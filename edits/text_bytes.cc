#include "edits/text_bytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "store/utf8.h"

namespace plumo {

namespace {

bool IsTextControl(unsigned char byte) {
  switch (byte) {
    case '\t':
    case '\n':
    case '\f':
    case '\r':
    case '\b':
    case 0x1A:
    case 0x1B:
      return true;
    default:
      return false;
  }
}

bool IsForeignControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 || byte == 0x7F) && !IsTextControl(byte);
}

// Sixteen bytes as one value, compared all at once by the compiler's vector extension:
// in SIMD instructions where the processor has them, else in ordinary ones.
using SixteenBytes = unsigned char __attribute__((vector_size(16)));

// Whether any of the 64 bytes at `bytes` is a control byte (DEL among them) other than a
// line end. Most stretches of text hold none, and the line ends that most hold are let
// pass here, so that a line costs no byte-by-byte look.
bool HoldsControl(const char* bytes) {
  auto controls = [](const char* at) {
    SixteenBytes sixteen;
    std::memcpy(&sixteen, at, sizeof sixteen);
    return ((sixteen < 0x20) | (sixteen == 0x7F)) & (sixteen != '\n') & (sixteen != '\r');
  };
  const auto found =
      controls(bytes) | controls(bytes + 16) | controls(bytes + 32) | controls(bytes + 48);
  uint64_t halves[2];
  std::memcpy(halves, &found, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace

std::optional<NoText> NoTextByItsStart(std::string_view head) {
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF") ||
      head.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    return NoText{NoText::Kind::kByteOrderMark, 0, 0};
  }
  return std::nullopt;
}

std::optional<NoText> NoTextWithin(std::string_view bytes, uint64_t offset, bool* controls) {
  const char* data = bytes.data();
  const size_t size = bytes.size();
  size_t bad = size;
  bool any = false;
  for (size_t at = 0; at < size && bad == size; at += 64) {
    const size_t end = std::min(at + 64, size);
    if (end - at == 64 && !HoldsControl(data + at)) continue;
    // Only a stretch that holds a tab, a backspace or the like, or the last few bytes.
    any = any || std::any_of(data + at, data + end, [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 0x20 || byte == 0x7F) && c != '\n' && c != '\r';
          });
    bad = std::find_if(data + at, data + end, IsForeignControl) - data;
    if (bad == end) bad = size;
  }
  if (controls) *controls = any;
  if (bad == size) return std::nullopt;
  return NoText{NoText::Kind::kControlByte, static_cast<unsigned char>(data[bad]),
                offset + bad + 1};
}

void EncodingScan::Add(std::string_view piece) {
  if (malformed_) return;
  // Most pieces: ASCII, with nothing cut before them, which tells nothing new.
  if (tail_.empty() && IsAscii(piece)) return;
  std::string joined;
  if (!tail_.empty()) {
    joined = tail_ + std::string(piece);
    piece = joined;
    tail_.clear();
  }
  const size_t cut = CutSequenceTail(piece);
  const std::string_view whole = piece.substr(0, piece.size() - cut);
  beyond_ascii_ = beyond_ascii_ || std::any_of(piece.begin(), piece.end(), [](char c) {
                    return static_cast<unsigned char>(c) >= 0x80;
                  });
  malformed_ = !IsWellFormedUtf8(whole);
  tail_.assign(piece.substr(piece.size() - cut));
}

TextEncoding EncodingScan::encoding() const {
  if (malformed_ || !tail_.empty()) return TextEncoding::kSingleByte;
  return beyond_ascii_ ? TextEncoding::kUtf8 : TextEncoding::kAscii;
}

bool EncodingsDiffer(TextEncoding stored, TextEncoding imported) {
  return stored != TextEncoding::kAscii && imported != TextEncoding::kAscii && stored != imported;
}

}  // namespace plumo
