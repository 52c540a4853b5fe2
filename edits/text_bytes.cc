#include "edits/text_bytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "edits/messages.h"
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
  return byte < 0x20 && !IsTextControl(byte);
}

// Whether any of the eight bytes at `bytes` is below 0x20, exactly: no carry crosses
// from one byte into the next. Most words of text hold none, and are passed whole.
bool HoldsControl(const char* bytes) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return (~(((word & kLow7) + 0x6060606060606060) | word) & ~kLow7) != 0;
}

}  // namespace

std::optional<std::string> NoTextByItsStart(std::string_view head) {
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF") ||
      head.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    return message::NotTextByteOrderMark();
  }
  return std::nullopt;
}

std::optional<std::string> NoTextWithin(std::string_view bytes, uint64_t offset) {
  const char* data = bytes.data();
  const size_t size = bytes.size();
  size_t bad = size;
  for (size_t at = 0; at < size && bad == size; at += 8) {
    const size_t end = std::min(at + 8, size);
    if (end - at == 8 && !HoldsControl(data + at)) continue;
    bad = std::find_if(data + at, data + end, IsForeignControl) - data;
    if (bad == end) bad = size;
  }
  if (bad == size) return std::nullopt;
  return message::NotTextControlByte(static_cast<unsigned char>(data[bad]), offset + bad + 1);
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
