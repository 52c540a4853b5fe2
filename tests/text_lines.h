#ifndef PLUMO_TESTS_TEXT_LINES_H_
#define PLUMO_TESTS_TEXT_LINES_H_

#include <initializer_list>
#include <string>
#include <string_view>

namespace plumo {

// The lines, each followed by CR LF, as the programs write them.
inline std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

// The lines, each followed by LF, as the programs write an LF file's lines.
inline std::string LfLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\n");
  return text;
}

// `text` with every CR LF turned into LF.
inline std::string WithLineFeeds(std::string text) {
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

}  // namespace plumo

#endif  // PLUMO_TESTS_TEXT_LINES_H_
