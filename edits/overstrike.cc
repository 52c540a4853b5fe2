#include "edits/overstrike.h"

#include <string_view>
#include <vector>

namespace plumo {

namespace {

// The length of the UTF-8 sequence that begins at `at`; 1 for a byte that begins none.
size_t CharacterLength(std::string_view text, size_t at) {
  size_t end = at + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return (static_cast<unsigned char>(text[at]) & 0x80) == 0 ? 1 : end - at;
}

}  // namespace

int64_t DropOverstrike(std::string* line) {
  if (line->find('\b') == std::string::npos) return 0;
  const std::string_view text = *line;
  std::vector<std::string_view> cells;  // one character each, as the terminal shows them
  size_t cursor = 0;
  int64_t runs = 0;
  bool in_run = false;
  for (size_t at = 0; at < text.size();) {
    const size_t length = CharacterLength(text, at);
    const std::string_view character = text.substr(at, length);
    at += length;
    if (character == "\b") {
      if (!in_run) ++runs;
      in_run = true;
      if (cursor > 0) --cursor;
      continue;
    }
    in_run = false;
    if (cursor == cells.size()) {
      cells.push_back(character);
    } else if (character != "_") {
      cells[cursor] = character;  // the letter over an underscore, or over itself
    }
    ++cursor;
  }
  std::string kept;
  kept.reserve(text.size());
  for (std::string_view cell : cells) kept += cell;
  *line = std::move(kept);
  return runs;
}

}  // namespace plumo
