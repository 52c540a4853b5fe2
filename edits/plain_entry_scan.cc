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

SixteenBytes MarksAt(const char* at) {
  SixteenBytes sixteen;
  std::memcpy(&sixteen, at, sizeof sixteen);
  return (sixteen == '%') | (sixteen == static_cast<unsigned char>(kSeparator));
}

bool AnyOf(const SixteenBytes& found) {
  uint64_t halves[2];
  std::memcpy(halves, &found, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// The first '%' or ';' in [from, end), or end, 64 bytes a step: most entries hold neither
// but on their closing line.
const char* NextMark(const char* from, const char* end) {
  while (end - from >= 64 &&
         !AnyOf(MarksAt(from) | MarksAt(from + 16) | MarksAt(from + 32) | MarksAt(from + 48))) {
    from += 64;
  }
  for (; end - from >= 16; from += 16) {
    const auto found = MarksAt(from);
    uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    // The first byte is the lowest on the little-endian systems built for.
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
    entry->lines_end = mark - begin;
    entry->through = after - begin;
    entry->has_lines = mark != begin;
    return true;
  }
  return false;
}

bool LinesEndWith(std::string_view text, std::string_view line_end, size_t longest,
                  int64_t* lines) {
  const char* at = text.data();
  const char* const end = at + text.size();
  *lines = 0;
  if (line_end.empty() || line_end.size() > 2) return false;
  while (at != end) {
    const char* stop = FirstLineEnd(at, end);
    // A line end of one or two bytes: compared in place, cheaper than a call.
    if (static_cast<size_t>(stop - at) > longest || *stop != line_end[0] ||
        (line_end.size() == 2 && (end - stop < 2 || stop[1] != line_end[1]))) {
      return false;
    }
    at = stop + line_end.size();
    ++*lines;
  }
  return true;
}

}  // namespace plumo
