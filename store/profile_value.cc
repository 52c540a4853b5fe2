/*
 * Turns a key's text into a 32-bit integer, and into a boolean by way of that integer. A leading
 * "0x" becomes '$', then blanks and one sign are taken off, and a '$' decides whether the
 * hexadecimal or the decimal parser reads the rest. Both want digits up to the very end and answer
 * nullopt otherwise, which turns into the caller's fallback.
 */
#include "store/profile_value.h"

#include <optional>
#include <string>

namespace plumo {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal digits up to the end: at most 32 significant bits, taken as two's complement.
std::optional<uint32_t> ParseHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
    // Checked after each digit, so `value` stays below 2^36 however long the text is; leading
    // zeros do no harm.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// Decimal digits up to the end, with the sign applied, within the signed 32-bit range.
std::optional<int32_t> ParseDecimal(std::string_view digits, bool negative) {
  if (digits.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // 2^31 itself passes here because it is valid with a minus: "-2147483648" is INT32_MIN, while
    // "2147483648" fails the check after the sign.
    if (value > int64_t{1} << 31) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t ParseProfileInteger(std::string_view text, int32_t fallback) {
  // Outlives the block below, since `text` may view it until the return.
  std::string owned;
  // Tested before blanks and sign are taken off, so " 0x10" and "-0x10" go to the decimal parser,
  // which refuses the 'x'.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    owned.assign("$").append(text.substr(2));
    text = owned;
  }
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!text.empty() && text.front() == '$') {
    std::optional<uint32_t> bits = ParseHex(text.substr(1));
    if (!bits) return fallback;
    // Unsigned negation wraps instead of overflowing: "-$FFFFFFFF" gives 1.
    uint32_t value = negative ? 0u - *bits : *bits;
    return static_cast<int32_t>(value);
  }
  return ParseDecimal(text, negative).value_or(fallback);
}

bool ParseProfileBoolean(std::string_view text, bool fallback) {
  return ParseProfileInteger(text, fallback ? 1 : 0) != 0;
}

}  // namespace plumo
