#include "edits/plain_entry_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "edits/input_lines.h"

namespace plumo {
namespace {

struct ScanCase {
  std::string bytes;
  bool found;
  size_t through;
  bool has_lines;
  bool refused;
};

TEST(PlainEntryScan, FindsTheEntryOnlyWhereItsBytesTellItWhole) {
  const ScanCase cases[] = {
      {"a\nb\n%\nnext", true, 6, true, false},  {"%\nnext", true, 2, false, false},
      {"\n%\n", true, 3, true, false},  // one empty line
      {"a\r\n%\r\nnext", true, 6, true, false}, {"a\r%\rnext", true, 4, true, false},
      {"a\n%\r", false, 0, false, false},  // its LF may come in the next read
      {"a\n%", false, 0, false, false},    // the end of the input, or more of the line
      {"a\n", false, 0, false, false},          {"a%\nb%\n%%\n %\n%\n", true, 14, true, false},
      {"a\n;b\n%\n", true, 7, true, true},      {"a;b\n%\n", true, 6, true, false},
      {";\n%\n", true, 4, true, true},          {"\r;\r%\r\n", true, 6, true, true},
  };
  for (const ScanCase& c : cases) {
    PlainEntry entry;
    ASSERT_EQ(ScanPlainEntry(c.bytes, &entry), c.found) << c.bytes;
    if (!c.found) continue;
    EXPECT_EQ(entry.through, c.through) << c.bytes;
    EXPECT_EQ(entry.has_lines, c.has_lines) << c.bytes;
    EXPECT_EQ(entry.refused, c.refused) << c.bytes;
  }
}

// Past a longest line an entry may hold a line too long or be too large: the lines
// must be read to tell.
TEST(PlainEntryScan, LeavesAnEntryLongerThanALineToTheLines) {
  PlainEntry entry;
  const std::string longest(kLongestInputLine, 'x');
  EXPECT_TRUE(ScanPlainEntry(longest.substr(1) + "\n%\n", &entry));  // with its line end
  EXPECT_FALSE(ScanPlainEntry(longest + "\n%\n", &entry));
  EXPECT_FALSE(ScanPlainEntry("a\n" + longest + "\n%\n", &entry));
}

}  // namespace
}  // namespace plumo
