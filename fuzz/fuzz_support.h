#ifndef PLUMO_FUZZ_FUZZ_SUPPORT_H_
#define PLUMO_FUZZ_FUZZ_SUPPORT_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace plumo {

// Stops the fuzzer with a finding.
#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)

// Whether `text` ends its lines with LF: its first CR or LF, after a byte-order mark,
// is an LF.
inline bool ReferenceIsLfFile(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  size_t end = text.find_first_of("\r\n");
  return end != std::string_view::npos && text[end] == '\n';
}

// The lines of `text` by the text-file rules, written as plainly as possible, to check
// the reader against: a byte-order mark at the start is no text, CR ends a line, an LF
// right after it belongs to that end, a bare LF ends a line in an LF file only, and
// 0x1A ends the text.
inline std::vector<std::string> ReferenceLines(std::string_view text) {
  const bool lf_file = ReferenceIsLfFile(text);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string> lines;
  size_t end = text.find('\x1A');
  if (end != std::string_view::npos) text = text.substr(0, end);
  while (!text.empty()) {
    size_t line_end = text.find_first_of(lf_file ? "\r\n" : "\r");
    lines.emplace_back(text.substr(0, line_end));
    if (line_end == std::string_view::npos) break;
    const bool cr = text[line_end] == '\r';
    text.remove_prefix(line_end + 1);
    if (cr && !text.empty() && text.front() == '\n') text.remove_prefix(1);
  }
  return lines;
}

// The lines a program wrote, each followed by `line_end`; false when the text is not so
// made.
inline bool SplitWrittenLines(std::string_view text, std::string_view line_end,
                              std::vector<std::string>* lines) {
  while (!text.empty()) {
    size_t end = text.find(line_end);
    if (end == std::string_view::npos) return false;
    lines->emplace_back(text.substr(0, end));
    text.remove_prefix(end + line_end.size());
  }
  return true;
}

}  // namespace plumo

#endif  // PLUMO_FUZZ_FUZZ_SUPPORT_H_
