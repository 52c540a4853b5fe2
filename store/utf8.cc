#include "store/utf8.h"

#include <cstdint>
#include <cstring>

namespace plumo {

namespace {

uint64_t WordAt(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// How many bytes at the start of `text` are ASCII (below 0x80), eight at a time.
size_t AsciiRunLength(std::string_view text) {
  size_t run = 0;
  for (; run + 8 <= text.size(); run += 8) {
    if (WordAt(text.data() + run) & 0x8080808080808080) break;
  }
  while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) ++run;
  return run;
}

bool IsContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return byte >= low && byte <= high;
}

// For a lead byte: the sequence length and the range its second byte must fall in
// (which rules out overlong forms, surrogates and code points above U+10FFFF).
struct LeadRule {
  size_t length;
  unsigned char low;
  unsigned char high;
};

LeadRule RuleFor(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {1, 0, 0};
}

// How many bytes of `text`, from its start, agree with a multibyte sequence (at most its length).
size_t MatchingBytes(std::string_view text, const LeadRule& rule) {
  size_t matched = 1;
  while (matched < rule.length && matched < text.size()) {
    auto byte = static_cast<unsigned char>(text[matched]);
    bool ok = matched == 1 ? IsContinuation(byte, rule.low, rule.high) : IsContinuation(byte);
    if (!ok) break;
    ++matched;
  }
  return matched;
}

}  // namespace

// Eight bytes at a time without stopping early; the last eight may overlap the ones
// before.
bool IsAscii(std::string_view text) {
  const char* bytes = text.data();
  const size_t size = text.size();
  uint64_t any = 0;
  if (size < 8) {
    for (size_t i = 0; i < size; ++i) any |= static_cast<unsigned char>(bytes[i]);
    return any < 0x80;
  }
  size_t at = 0;
  for (; at + 32 <= size; at += 32) {
    any |= WordAt(bytes + at) | WordAt(bytes + at + 8) | WordAt(bytes + at + 16) |
           WordAt(bytes + at + 24);
  }
  for (; at + 8 <= size; at += 8) any |= WordAt(bytes + at);
  any |= WordAt(bytes + size - 8);
  return (any & 0x8080808080808080) == 0;
}

size_t CharacterLength(std::string_view text) {
  if (text.empty()) return 1;
  LeadRule rule = RuleFor(static_cast<unsigned char>(text[0]));
  if (rule.length == 1) return 1;
  return MatchingBytes(text, rule) == rule.length ? rule.length : 1;
}

size_t CutSequenceTail(std::string_view text) {
  for (size_t tail = 1; tail <= 3 && tail <= text.size(); ++tail) {
    std::string_view start = text.substr(text.size() - tail);
    LeadRule rule = RuleFor(static_cast<unsigned char>(start[0]));
    if (rule.length > tail && MatchingBytes(start, rule) == tail) return tail;
  }
  return 0;
}

size_t PrefixLength(std::string_view text, size_t max_characters, size_t* characters) {
  if (text.size() <= max_characters && IsAscii(text)) {
    // Most lines: taken whole.
    if (characters) *characters = text.size();
    return text.size();
  }
  size_t bytes = 0;
  size_t count = 0;
  while (bytes < text.size() && count < max_characters) {
    // Each ASCII byte is a character: only a byte above 0x7F needs looking into.
    const size_t run = AsciiRunLength(text.substr(bytes, max_characters - count));
    bytes += run;
    count += run;
    if (bytes == text.size() || count == max_characters) break;
    bytes += CharacterLength(text.substr(bytes));
    ++count;
  }
  if (characters) *characters = count;
  return bytes;
}

bool IsWellFormedUtf8(std::string_view text) {
  for (;;) {
    text.remove_prefix(AsciiRunLength(text));
    if (text.empty()) return true;
    const size_t length = CharacterLength(text);
    if (length == 1) return false;
    text.remove_prefix(length);
  }
}

}  // namespace plumo
