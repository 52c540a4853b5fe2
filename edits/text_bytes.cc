#include "edits/text_bytes.h"

#include <algorithm>
#include <cstdio>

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

}  // namespace

std::optional<NoText> NoTextByItsStart(std::string_view head) {
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF") ||
      head.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    return NoText{NoText::Kind::kByteOrderMark, 0, 0};
  }
  return std::nullopt;
}

std::optional<NoText> NoTextWithin(std::string_view bytes, uint64_t offset) {
  const auto bad = std::find_if(bytes.begin(), bytes.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 || byte == 0x7F) && !IsTextControl(byte);
  });
  if (bad == bytes.end()) return std::nullopt;
  const uint64_t at = offset + static_cast<uint64_t>(bad - bytes.begin()) + 1;
  return NoText{NoText::Kind::kControlByte, static_cast<unsigned char>(*bad), at};
}

void EncodingScan::Add(std::string_view piece) {
  if (malformed_) return;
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
