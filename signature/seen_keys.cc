#include "signature/seen_keys.h"

namespace plumo {

namespace {

constexpr size_t kKeyDigits = 16;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<uint64_t> ParseKey(std::string_view line) {
  if (line.size() != kKeyDigits) return std::nullopt;
  uint64_t key = 0;
  for (char c : line) {
    const int digit = HexValue(c);
    if (digit < 0) return std::nullopt;
    key = key << 4 | static_cast<uint64_t>(digit);
  }
  return key;
}

}  // namespace

std::string FormatSeenKeys(const std::vector<uint64_t>& keys) {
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
  std::vector<uint64_t> keys;
  keys.reserve(text.size() / (kKeyDigits + 1));
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::optional<uint64_t> key = ParseKey(line);
    if (!key) return std::nullopt;
    keys.push_back(*key);
  }
  return keys;
}

}  // namespace plumo
