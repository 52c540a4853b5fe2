/*
 * Splits a separator line into words and reads, checks or edits the tags among them. One word that
 * is no well-formed tag makes the whole line plain text. Reading works on the line shortened to
 * the read limit, while edits work on the whole line and then refuse a result which that limit
 * would cut. Edits splice byte ranges of the old line, so blanks and kept tokens stay as they
 * were, and a refusal comes back in the TagEdit beside the unchanged line.
 */
#include "store/entry_tags.h"

#include "store/line_rules.h"
#include "store/utf8.h"

namespace plumo {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsTagCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A word of a separator line's text: [begin, end) of the line.
struct Word {
  // Offsets rather than text, so that edits can also copy the blanks between words; they hold only
  // for the line they were taken from.
  size_t begin = 0;
  size_t end = 0;
};

// The words after the ';', between blanks.
std::vector<Word> WordsOf(std::string_view line) {
  std::vector<Word> words;
  size_t at = 1;
  while (at < line.size()) {
    if (IsBlank(line[at])) {
      ++at;
      continue;
    }
    Word word{at, at};
    while (word.end < line.size() && !IsBlank(line[word.end])) ++word.end;
    words.push_back(word);
    at = word.end;
  }
  return words;
}

std::string_view TextOf(std::string_view line, Word word) {
  return line.substr(word.begin, word.end - word.begin);
}

bool IsTagToken(std::string_view word) {
  return !word.empty() && word[0] == kTagMark && IsTagName(word.substr(1));
}

// The tokens of `line` as a whole, or nullopt when it is no tag line.
std::optional<std::vector<Word>> TagTokens(std::string_view line) {
  if (!IsSeparator(line)) return std::nullopt;
  std::vector<Word> words = WordsOf(line);
  // A bare ";" has no words, so it passes with an empty list, which callers must tell apart from
  // nullopt.
  for (Word word : words) {
    if (!IsTagToken(TextOf(line, word))) return std::nullopt;
  }
  return words;
}

bool Holds(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& held : names) {
    if (SameTag(held, name)) return true;
  }
  return false;
}

std::vector<std::string> NamesOf(std::string_view line, const std::vector<Word>& tokens) {
  std::vector<std::string> names;
  for (Word token : tokens) {
    std::string_view name = TextOf(line, token).substr(1);
    // The first spelling wins: "; #Work #work" gives only "Work".
    if (!Holds(names, name)) names.emplace_back(name);
  }
  return names;
}

// Every word begins with '#', and one at least goes on with a tag character.
bool LooksLikeTags(std::string_view line) {
  bool tag_like = false;
  for (Word word : WordsOf(line)) {
    std::string_view text = TextOf(line, word);
    // WordsOf yields no empty word, so the first character is there to read.
    if (text[0] != kTagMark) return false;
    if (text.size() > 1 && IsTagCharacter(text[1])) tag_like = true;
  }
  return tag_like;
}

std::string_view AsRead(std::string_view line) {
  return line.substr(0, PrefixLength(line, kSignatureLineLimit));
}

bool FitsReadLimit(std::string_view line) {
  size_t characters = 0;
  // Counting to one past the limit is enough to tell that a line is too long.
  PrefixLength(line, kSignatureLineLimit + 1, &characters);
  return characters <= kSignatureLineLimit;
}

// The names given, without their '#'; false with *bad set when one is no tag name.
bool NamesGiven(const std::vector<std::string>& given, std::vector<std::string>* names,
                std::string* bad) {
  for (const std::string& name : given) {
    std::string_view bare = name;
    if (!bare.empty() && bare[0] == kTagMark) bare.remove_prefix(1);
    if (!IsTagName(bare)) {
      *bad = name;
      return false;
    }
    // Names that differ only in case collapse here, so AddTags cannot append the same tag twice in
    // one call.
    if (!Holds(*names, bare)) names->emplace_back(bare);
  }
  return true;
}

// Even an unchanged line must fit, so that what is read of it is what the edit made.
TagEdit Finished(std::string_view line, std::string edited) {
  TagEdit edit;
  if (!FitsReadLimit(edited)) {
    edit.refusal = TagRefusal::kTooLong;
    edit.line = line;
    return edit;
  }
  edit.line = std::move(edited);
  return edit;
}

TagEdit Refused(std::string_view line, TagRefusal refusal, std::string bad_name = {}) {
  return TagEdit{refusal, std::move(bad_name), std::string(line)};
}

}  // namespace

bool IsTagName(std::string_view name) {
  if (name.empty() || name.size() > kLongestTagName) return false;
  for (char c : name) {
    if (!IsTagCharacter(c)) return false;
  }
  return true;
}

bool SameTag(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::optional<std::vector<std::string>> TagsOfLine(std::string_view line) {
  line = AsRead(line);
  std::optional<std::vector<Word>> tokens = TagTokens(line);
  if (!tokens) return std::nullopt;
  return NamesOf(line, *tokens);
}

TagLineFault FaultOfTagLine(std::string_view line) {
  if (!IsSeparator(line)) return TagLineFault::kNone;
  std::optional<std::vector<std::string>> read = TagsOfLine(line);
  if (std::optional<std::vector<Word>> whole = TagTokens(line)) {
    // Names are compared, not lengths: blanks or a repeated tag past the limit lose nothing, while
    // "#workshop" cut to "#work" differs. A cut right after a '#' leaves a lone mark, so read is
    // nullopt and the line counts as cut as well.
    return read && *read == NamesOf(line, *whole) ? TagLineFault::kNone : TagLineFault::kCut;
  }
  if (LooksLikeTags(line)) return TagLineFault::kMalformed;
  // The first 81 characters are tags, but the line goes on with other text.
  if (read && !read->empty()) return TagLineFault::kCut;
  return TagLineFault::kNone;
}

TagEdit AddTags(std::string_view line, const std::vector<std::string>& names) {
  std::vector<std::string> wanted;
  std::string bad;
  if (!NamesGiven(names, &wanted, &bad)) return Refused(line, TagRefusal::kBadName, bad);
  std::optional<std::vector<Word>> tokens = TagTokens(line);
  if (!tokens) return Refused(line, TagRefusal::kNotTags);
  const std::vector<std::string> present = NamesOf(line, *tokens);
  std::string added;
  for (const std::string& name : wanted) {
    if (!Holds(present, name)) added.append(" #").append(name);
  }
  // New tags go right behind the last token, ahead of any trailing blanks; with no token they
  // follow the ';', so ";" plus work becomes "; #work".
  const size_t at = tokens->empty() ? 1 : tokens->back().end;
  std::string edited(line.substr(0, at));
  edited.append(added).append(line.substr(at));
  return Finished(line, std::move(edited));
}

TagEdit RemoveTags(std::string_view line, const std::vector<std::string>& names) {
  std::vector<std::string> unwanted;
  std::string bad;
  if (!NamesGiven(names, &unwanted, &bad)) return Refused(line, TagRefusal::kBadName, bad);
  std::optional<std::vector<Word>> tokens = TagTokens(line);
  if (!tokens) {
    // Tags in the 81 characters read, and other text behind them: no edit can be sure.
    std::optional<std::vector<std::string>> read = TagsOfLine(line);
    // A line without tags in the part read is returned with no refusal, and its length is not
    // checked on this path.
    return Refused(line, read && !read->empty() ? TagRefusal::kNotTags : TagRefusal::kNone);
  }
  std::string edited(line.substr(0, 1));
  size_t kept_to = 1;
  for (Word token : *tokens) {
    if (!Holds(unwanted, TextOf(line, token).substr(1))) {
      edited.append(line.substr(kept_to, token.end - kept_to));
    }
    // Moves on past dropped tokens too, which is what drops the blanks before them. Removing B
    // from "; #a #b #c" copies " #a", skips bytes 4 to 6, then copies " #c", giving "; #a #c".
    kept_to = token.end;
  }
  // What follows the last token, blanks at most, is kept even if that token was removed.
  edited.append(line.substr(kept_to));
  return Finished(line, std::move(edited));
}

}  // namespace plumo
