#include "signature/seen_keys.h"

#include <array>

namespace plumo {

namespace {

constexpr size_t kKeyDigits = 16;

// The value of each hexadecimal digit, and 0x80 for every other byte.
constexpr std::array<uint8_t, 256> kHexValues = [] {
  std::array<uint8_t, 256> values{};
  values.fill(0x80);
  for (int c = 0; c < 10; ++c) values['0' + c] = static_cast<uint8_t>(c);
  for (int c = 0; c < 6; ++c) values['a' + c] = values['A' + c] = static_cast<uint8_t>(10 + c);
  return values;
}();

// Each digit looked up, without a branch on any: the marks of bytes that are none are
// gathered and looked at once.
std::optional<uint64_t> ParseKey(std::string_view line) {
  if (line.size() != kKeyDigits) return std::nullopt;
  uint64_t key = 0;
  uint8_t invalid = 0;
  for (size_t i = 0; i < kKeyDigits; ++i) {
    const uint8_t digit = kHexValues[static_cast<unsigned char>(line[i])];
    invalid |= digit;
    key = key << 4 | (digit & 0xF);
  }
  if (invalid & 0x80) return std::nullopt;
  return key;
}

}  // namespace

std::string FormatSeenKeys(std::span<const uint64_t> keys) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(keys.size() * (kKeyDigits + 1), '\n');
  char* out = text.data();
  for (uint64_t key : keys) {
    for (size_t i = kKeyDigits; i-- > 0; key >>= 4) out[i] = kDigits[key & 0xF];
    out += kKeyDigits + 1;
  }
  return text;
}

std::optional<std::vector<uint64_t>> ParseSeenKeys(std::string_view text) {
  SeenKeysReader reader(text.size() / (kKeyDigits + 1));
  reader.Add(text);
  return reader.Finish();
}

bool SeenKeysReader::Add(std::string_view piece) {
  if (failed_) return false;
  if (!partial_.empty()) {
    const size_t end = piece.find('\n');
    if (end == std::string_view::npos) return KeepPartial(partial_ + std::string(piece));
    partial_.append(piece.substr(0, end));
    piece.remove_prefix(end + 1);
    if (!TakeLine(partial_)) return false;
    partial_.clear();
  }
  while (!piece.empty()) {
    // Most lines are 16 digits and an LF: no search for the line's end.
    if (piece.size() > kKeyDigits && piece[kKeyDigits] == '\n') {
      if (!TakeLine(piece.substr(0, kKeyDigits))) return false;
      piece.remove_prefix(kKeyDigits + 1);
      continue;
    }
    const size_t end = piece.find('\n');
    if (end == std::string_view::npos) return KeepPartial(piece);
    if (!TakeLine(piece.substr(0, end))) return false;
    piece.remove_prefix(end + 1);
  }
  return true;
}

std::optional<std::vector<uint64_t>> SeenKeysReader::Finish() {
  // The last line may lack its end.
  if (failed_ || (!partial_.empty() && !TakeLine(partial_))) return std::nullopt;
  partial_.clear();
  return std::move(keys_);
}

bool SeenKeysReader::TakeLine(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  const std::optional<uint64_t> key = ParseKey(line);
  if (!key) {
    failed_ = true;
    return false;
  }
  if (each_) {
    each_(*key);
  } else {
    keys_.push_back(*key);
  }
  return true;
}

// A line longer than a key and CR is none, however it goes on.
bool SeenKeysReader::KeepPartial(std::string_view line) {
  if (line.size() > kKeyDigits + 1) {
    failed_ = true;
    return false;
  }
  partial_.assign(line);
  return true;
}

}  // namespace plumo
