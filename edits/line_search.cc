#include "edits/line_search.h"

#include <algorithm>

namespace plumo {

namespace {

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// How good a byte of the text is to look for first: a letter costs two searches, and a
// space is in most lines.
int Rank(char c) {
  if (IsLower(c)) return 1;
  if (c == ' ') return 0;
  return 2;
}

}  // namespace

LineSearch::LineSearch(std::string_view text) {
  for (char c : text) folded_ += Folded(c);
  for (size_t i = 0; i < folded_.size(); ++i) {
    if (Rank(folded_[i]) >= Rank(folded_[anchor_])) anchor_ = i;
  }
  if (!folded_.empty()) {
    lower_ = folded_[anchor_];
    upper_ = Upper(lower_);
  }
}

bool LineSearch::Holds(std::string_view line) const {
  if (folded_.empty()) return true;
  if (line.size() < folded_.size()) return false;
  for (size_t at = NextCandidate(line, anchor_); at != std::string_view::npos;
       at = NextCandidate(line, at + 1)) {
    if (at + (folded_.size() - anchor_) > line.size()) return false;
    if (HoldsAt(line, at - anchor_)) return true;
  }
  return false;
}

size_t LineSearch::NextCandidate(std::string_view line, size_t from) const {
  const size_t lower = line.find(lower_, from);
  if (upper_ == lower_) return lower;
  // The upper case is looked for only before the lower case's next place.
  const size_t upper = line.substr(0, lower).find(upper_, from);
  return std::min(lower, upper);
}

bool LineSearch::HoldsAt(std::string_view line, size_t start) const {
  for (size_t i = 0; i < folded_.size(); ++i) {
    if (Folded(line[start + i]) != folded_[i]) return false;
  }
  return true;
}

}  // namespace plumo
