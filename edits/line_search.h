#ifndef PLUMO_EDITS_LINE_SEARCH_H_
#define PLUMO_EDITS_LINE_SEARCH_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace plumo {

// Whether a line holds a text, ASCII letters of either case alike, as the page's search
// finds entries. Made once for a search and asked of every line of a store, so each
// line costs a few vector searches for one byte of the text rather than a look at each
// of its bytes.
class LineSearch {
 public:
  explicit LineSearch(std::string_view text);

  // True for every line when the text is empty.
  bool Holds(std::string_view line) const;

 private:
  // The first place from `from` where `line` may hold the text, the anchor's byte in
  // either case there; npos when none.
  size_t NextCandidate(std::string_view line, size_t from) const;
  bool HoldsAt(std::string_view line, size_t start) const;

  std::string folded_;
  // The byte of the text that is looked for first: one that no case changes where the
  // text has one, since a letter is looked for twice.
  size_t anchor_ = 0;
  char lower_ = 0;
  char upper_ = 0;
};

}  // namespace plumo

#endif  // PLUMO_EDITS_LINE_SEARCH_H_
