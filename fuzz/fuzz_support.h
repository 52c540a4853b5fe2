#ifndef PLUMO_FUZZ_FUZZ_SUPPORT_H_
#define PLUMO_FUZZ_FUZZ_SUPPORT_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace plumo {

// Stops the fuzzer with a finding.
#define FUZZ_CHECK(condition)                                                     \
  do {                                                                            \
    if (!(condition)) {                                                           \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

// The lines of `text` by the text-file rules, written as plainly as possible, to check
// the reader against: CR ends a line, an LF right after it belongs to that end, and
// 0x1A ends the text.
inline std::vector<std::string> ReferenceLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t end = text.find('\x1A');
  if (end != std::string_view::npos) text = text.substr(0, end);
  while (!text.empty()) {
    size_t cr = text.find('\r');
    lines.emplace_back(text.substr(0, cr));
    if (cr == std::string_view::npos) break;
    text.remove_prefix(cr + 1);
    if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  }
  return lines;
}

// The lines a program wrote, each followed by CR LF; false when the text is not so made.
inline bool SplitWrittenLines(std::string_view text, std::vector<std::string>* lines) {
  while (!text.empty()) {
    size_t end = text.find("\r\n");
    if (end == std::string_view::npos) return false;
    lines->emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return true;
}

}  // namespace plumo

#endif  // PLUMO_FUZZ_FUZZ_SUPPORT_H_
