#include "edits/plain_entry_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "edits/input_lines.h"
#include "store/line_rules.h"

namespace plumo {

namespace {

using SixteenBytes = unsigned char __attribute__((vector_size(16)));

// The first '%' or ';' in [from, end), or end, sixteen bytes at a time: most entries hold
// neither but on their closing line.
const char* NextMark(const char* from, const char* end) {
  for (; end - from >= 16; from += 16) {
    SixteenBytes sixteen;
    std::memcpy(&sixteen, from, sizeof sixteen);
    const auto found = (sixteen == '%') | (sixteen == static_cast<unsigned char>(kSeparator));
    uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    if (halves[0]) return from + std::countr_zero(halves[0]) / 8;
    if (halves[1]) return from + 8 + std::countr_zero(halves[1]) / 8;
  }
  return std::find_if(from, end, [](char c) { return c == '%' || c == kSeparator; });
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

}  // namespace

bool ScanPlainEntry(std::string_view bytes, PlainEntry* entry) {
  const char* const begin = bytes.data();
  // Within one longest line, no line can be longer and the entry no larger than allowed.
  const char* const end = begin + std::min(bytes.size(), kLongestInputLine + 2);
  *entry = PlainEntry();
  for (const char* mark = NextMark(begin, end); mark != end; mark = NextMark(mark + 1, end)) {
    if (mark != begin && !IsLineEnd(mark[-1])) continue;
    if (*mark == kSeparator) {
      entry->refused = true;
      continue;
    }
    const char* after = mark + 1;
    if (after == end || !IsLineEnd(*after)) continue;
    if (*after == '\r' && after + 1 == end) return false;
    if (mark - begin > static_cast<std::ptrdiff_t>(kLongestInputLine)) return false;
    after += *after == '\r' && after[1] == '\n' ? 2 : 1;
    entry->through = after - begin;
    entry->has_lines = mark != begin;
    return true;
  }
  return false;
}

}  // namespace plumo
