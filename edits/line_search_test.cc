#include "edits/line_search.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

TEST(LineSearch, FindsTheTextInEitherCaseOfItsLetters) {
  struct Case {
    std::string_view text, line;
    bool holds;
  } const cases[] = {
      {"", "", true},
      {"", "any line", true},
      {"apple", "", false},
      {"apple", "an apple", true},
      {"apple", "APPLE pie", true},
      {"aPpLe", "ApPlE", true},
      {"apple", "appl", false},
      {"apple", "appl e", false},
      // The anchor, the comma here, is met in the line before the text is.
      {"number 75,", "number 7, number 75, more", true},
      {"number 75,", "number 751, number 7,", false},
      {"75,", "75,", true},
      {"75,", "x75", false},
      // The anchor's first place is too near the line's start for the text to end there.
      {",x", ",,x", true},
      {"a b", "a  b a b", true},
      {"  ", "a b  c", true},
      {"  ", "a b c", false},
      // Only ASCII letters are of either case; other bytes are themselves.
      {"[x]", "{X}", false},
      {"@", "`", false},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9T\xc3\xa9", true},
      {"\xc3\xa9", "\xc3\x89", false},
      // A letter as the anchor is looked for in both cases, in any order.
      {"ab", "AxaB", true},
      {"ab", "aXAb", true},
      {"ab", "Aab", true},
      {"ab", "BA ba", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineSearch(c.text).Holds(c.line), c.holds) << c.text << " in " << c.line;
  }
}

}  // namespace
}  // namespace plumo
