#ifndef PLUMO_EDITS_LINE_SEARCH_H_
#define PLUMO_EDITS_LINE_SEARCH_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace plumo {

// Whether a line holds a text, ASCII letters of either case alike, as the page's search
// finds entries. Made once for a search and asked of a store's lines, one or many at a
// time: it looks for one byte of the text with the library's vector search and compares
// only where that byte is.
class LineSearch {
 public:
  explicit LineSearch(std::string_view text);

  // True for every line when the text is empty.
  bool Holds(std::string_view line) const { return Find(line) != std::string_view::npos; }
  // Where the text first begins in `bytes`, or npos; 0 when the text is empty.
  size_t Find(std::string_view bytes) const;

 private:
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
