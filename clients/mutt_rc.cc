/*
 * Scans an rc text line by line for commands that act on the signature variable, and returns the
 * state that the last of them leaves. ReadMuttSignature takes the command and the variable's name
 * off the front of a line with Word, which moves a shared offset along, then hands the text after
 * '=' to Value, which undoes the quoting. A line that fails a step is skipped and leaves the
 * earlier result as it was.
 */
#include "clients/mutt_rc.h"

#include <cctype>
#include <vector>

#include "clients/ini_sections.h"

namespace plumo {

namespace {

size_t SkipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at;
}

// A word of the command at text[*at]: "set", "unset", a variable's name.
std::string_view Word(std::string_view text, size_t* at) {
  const size_t start = SkipBlanks(text, *at);
  size_t end = start;
  // The cast keeps isalnum defined for bytes from 0x80 up, where a plain char may be negative. A
  // comment line stops here at once on '#', so its command is empty and matches nothing.
  while (end < text.size() &&
         (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) {
    ++end;
  }
  *at = end;
  return text.substr(start, end - start);
}

// The value at text[at]: '…' as it is, "…" with its backslashes read, or a bare word.
std::string Value(std::string_view text, size_t at) {
  at = SkipBlanks(text, at);
  std::string value;
  if (at < text.size() && (text[at] == '\'' || text[at] == '"')) {
    const char quote = text[at];
    for (size_t i = at + 1; i < text.size() && text[i] != quote; ++i) {
      // Stepping over the backslash takes the next character as it is, so an escaped quote does
      // not end the loop: "a\"b" gives a"b.
      if (quote == '"' && text[i] == '\\' && i + 1 < text.size()) ++i;
      value += text[i];
    }
    return value;
  }
  for (size_t i = at;
       i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '#' && text[i] != ';';
       ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    value += text[i];
  }
  return value;
}

}  // namespace

std::optional<MuttSignature> ReadMuttSignature(std::string_view rc) {
  std::optional<MuttSignature> found;
  const std::vector<std::string> lines = SplitLines(rc);
  for (size_t number = 0; number < lines.size(); ++number) {
    const std::string_view line = lines[number];
    size_t at = 0;
    const std::string_view command = Word(line, &at);
    if (command != "set" && command != "unset" && command != "reset") continue;
    // The whole word is compared, so a line that sets "signatures" does not match.
    if (Word(line, &at) != "signature") continue;
    if (command == "reset") {
      found.reset();  // back to mutt's own default
      continue;
    }
    if (command == "unset") {
      found = MuttSignature{"", number};
      continue;
    }
    at = SkipBlanks(line, at);
    // "set signature" without '=' assigns nothing, so an earlier setting stays in force.
    if (at >= line.size() || line[at] != '=') continue;
    found = MuttSignature{Value(line, at + 1), number};
  }
  return found;
}

}  // namespace plumo
