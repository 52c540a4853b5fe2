/*
 * Turns filter words into an EntryFilter and back into text, and combines or splits filters.
 * AddFilterWord and Narrowed both merge through AddTag and AddLimit, so repeated tags and
 * competing limits are settled alike. Relaxed and DroppedByRelaxing divide a filter into two parts
 * that share nothing.
 */
#include "store/filter_words.h"

#include <algorithm>

#include "store/entry_tags.h"

namespace plumo {

namespace {

constexpr std::string_view kExcludedMark = "-#";
constexpr std::string_view kLinesWord = "lines<=";

// The first spelling stays: "#Work" after "#work" adds nothing.
void AddTag(std::string_view name, std::vector<std::string>* tags) {
  for (const std::string& held : *tags) {
    if (SameTag(held, name)) return;
  }
  tags->emplace_back(name);
}

void AddLimit(int64_t lines, std::optional<int64_t>* limit) {
  *limit = *limit ? std::min(**limit, lines) : lines;
}

std::optional<int64_t> LineCount(std::string_view digits) {
  // Nine digits reach exactly kMostLines and cannot overflow the count. Leading zeros use up
  // digits too, so "0000000004" is refused.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  int64_t count = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count * 10 + (c - '0');
  }
  if (count < 1) return std::nullopt;
  return count;
}

FilterWordError Problem(FilterWordProblem problem, std::string_view word) {
  return FilterWordError{problem, std::string(word)};
}

}  // namespace

// Each word is checked before *filter is touched, so a refused word leaves the filter as it was.
// The three prefixes are matched exactly, which makes "Lines<=4" unknown.
FilterWordError AddFilterWord(std::string_view word, EntryFilter* filter) {
  if (word.starts_with(kTagMark)) {
    if (!IsTagName(word.substr(1))) return Problem(FilterWordProblem::kBadTag, word);
    AddTag(word.substr(1), &filter->required);
  } else if (word.starts_with(kExcludedMark)) {
    if (!IsTagName(word.substr(2))) return Problem(FilterWordProblem::kBadTag, word);
    AddTag(word.substr(2), &filter->excluded);
  } else if (word.starts_with(kLinesWord)) {
    std::optional<int64_t> lines = LineCount(word.substr(kLinesWord.size()));
    if (!lines) return Problem(FilterWordProblem::kBadNumber, word);
    AddLimit(*lines, &filter->max_lines);
  } else {
    return Problem(FilterWordProblem::kUnknown, word);
  }
  return {};
}

// The order is fixed as required tags, excluded tags, then the limit, whatever order the words
// came in.
std::string FilterText(const EntryFilter& filter) {
  std::string text;
  auto add = [&text](std::string_view word) {
    if (!text.empty()) text += ' ';
    text += word;
  };
  for (const std::string& name : filter.required) add("#" + name);
  for (const std::string& name : filter.excluded) add("-#" + name);
  if (filter.max_lines) add(std::string(kLinesWord) + std::to_string(*filter.max_lines));
  return text;
}

EntryFilter Narrowed(const EntryFilter& rule, const EntryFilter& command_line) {
  EntryFilter narrowed = rule;
  // The rule's tags keep their places and spelling, with new ones behind. A tag may end up both
  // required and excluded, and then no entry passes.
  for (const std::string& name : command_line.required) AddTag(name, &narrowed.required);
  for (const std::string& name : command_line.excluded) AddTag(name, &narrowed.excluded);
  if (command_line.max_lines) AddLimit(*command_line.max_lines, &narrowed.max_lines);
  return narrowed;
}

EntryFilter Relaxed(const EntryFilter& filter) {
  EntryFilter relaxed;
  relaxed.excluded = filter.excluded;
  return relaxed;
}

EntryFilter DroppedByRelaxing(const EntryFilter& filter) {
  EntryFilter dropped = filter;
  dropped.excluded.clear();
  return dropped;
}

}  // namespace plumo
