/*
 * Runs lines with backspaces through DropOverstrike and checks both the text left and the number
 * of backspace runs, including runs at either end of a line and two-byte letters.
 */
#include "edits/overstrike.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

TEST(DropOverstrike, KeepsWhatATerminalShows) {
  // A run is counted per unbroken group of backspaces: four in a row count 1, while "bold" struck
  // letter by letter counts 4. In "a_\b_b" the second underscore lands on the first, which stays,
  // giving "a_b".
  struct Case {
    std::string line;
    std::string kept;
    int64_t runs;
  } cases[] = {
      {"no overstrike", "no overstrike", 0},
      {"", "", 0},
      {"the formula is _\bA = _\bX + _\bY", "the formula is A = X + Y", 3},
      {"with what ____\b\b\b\bdoes exist", "with what does exist", 1},
      {"*_____\b\b\b\b\bawful*", "*awful*", 1},
      {"A\b_ underlined the other way round", "A underlined the other way round", 1},
      {"b\bbo\bol\bld\bd", "bold", 4},
      {"Ren'\be Descartes", "Rene Descartes", 1},
      {"Gr\xC3\xBC_\b\xC3\x9F"
       "e",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       1},  // letters of two bytes
      {"_\b\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 1},
      {"\bat the start", "at the start", 1},
      {"at the end\b", "at the end", 1},
      {"__", "__", 0},  // underscores alone are text
      {"a_\b_b", "a_b", 1},
  };
  for (const Case& c : cases) {
    // DropOverstrike rewrites its argument, so it works on a copy.
    std::string line = c.line;
    EXPECT_EQ(DropOverstrike(&line), c.runs) << c.line;
    EXPECT_EQ(line, c.kept) << c.line;
  }
}

}  // namespace
}  // namespace plumo
