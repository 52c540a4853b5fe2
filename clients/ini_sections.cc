/*
 * Reads INI-like text leniently into sections and keys that remember their line numbers.
 * SplitLines cuts the text, and ReadIniSections walks the lines and adds each key to the latest
 * section. An editor of the file can use those numbers as indexes into SplitLines of the same
 * text.
 */
#include "clients/ini_sections.h"

namespace plumo {

namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string IniSection::Value(std::string_view key, std::string_view fallback) const {
  // Searches from the back so that a repeated key yields its last value.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    if (it->name == key) return it->value;
  }
  return std::string(fallback);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // After a last line without an end this passes text.size() and ends the loop. A final line end
    // adds no empty line: "a\n" gives one line, "a\n\n" two.
    start = end + 1;
  }
  return lines;
}

std::vector<IniSection> ReadIniSections(std::string_view text) {
  // The nameless first section exists even for empty text, so sections.back() below is valid
  // before any header.
  std::vector<IniSection> sections(1);
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t number = 0; number < lines.size(); ++number) {
    const std::string_view line = Trimmed(lines[number]);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.rfind(']');
      // An unclosed header is skipped, and the keys after it go to the section before.
      if (close == std::string_view::npos) continue;
      sections.push_back({std::string(Trimmed(line.substr(1, close - 1))), number, {}});
      continue;
    }
    // Only the first = divides, so "Path=a=b" has the value "a=b".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    sections.back().keys.push_back({std::string(Trimmed(line.substr(0, equals))),
                                    std::string(Trimmed(line.substr(equals + 1))), number});
  }
  return sections;
}

}  // namespace plumo
