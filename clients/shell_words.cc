/*
 * Splits a command into words one character at a time, remembering the open quote, and decides
 * which paths can stand in single quotes without escaping. SingleQuoted does not check its input,
 * so QuotableForClients has to accept a path first.
 */
#include "clients/shell_words.h"

namespace plumo {

std::vector<std::string> ShellWords(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  // Set by an opening quote as well as by text, so '' makes an empty word while a run of blanks
  // makes none.
  bool in_word = false;
  char quote = 0;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quote == '\'') {
      if (c == '\'')
        quote = 0;
      else
        word += c;
    } else if (quote == '"') {
      if (c == '"')
        quote = 0;
      else if (c == '\\' && i + 1 < command.size())
        word += command[++i];
      else
        word += c;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      in_word = true;
      if (c == '\'' || c == '"')
        quote = c;
      else if (c == '\\' && i + 1 < command.size())
        word += command[++i];
      else
        word += c;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

bool QuotableForClients(std::string_view path) {
  if (path.empty()) return false;
  for (const char c : path) {
    // As a signed char a UTF-8 byte such as 0xC3 would be negative, and so below 0x20, and be
    // refused as a control byte.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (std::string_view("'\"\\`$#;").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::string SingleQuoted(std::string_view path) { return "'" + std::string(path) + "'"; }

}  // namespace plumo
