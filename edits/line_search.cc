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

size_t LineSearch::Find(std::string_view bytes) const {
  if (folded_.empty()) return 0;
  constexpr size_t kNone = std::string_view::npos;
  // The next place of the anchor's byte in each case, each searched for once.
  size_t lower = bytes.find(lower_, anchor_);
  size_t upper = upper_ == lower_ ? kNone : bytes.find(upper_, anchor_);
  for (;;) {
    const size_t at = std::min(lower, upper);
    if (at == kNone || at - anchor_ + folded_.size() > bytes.size()) return kNone;
    if (HoldsAt(bytes, at - anchor_)) return at - anchor_;
    if (at == lower) {
      lower = bytes.find(lower_, at + 1);
    } else {
      upper = bytes.find(upper_, at + 1);
    }
  }
}

bool LineSearch::HoldsAt(std::string_view line, size_t start) const {
  for (size_t i = 0; i < folded_.size(); ++i) {
    if (Folded(line[start + i]) != folded_[i]) return false;
  }
  return true;
}

}  // namespace plumo
