/*
 * Checks the scan against a table of short inputs, then against one LF planted at spread offsets
 * in a 4000-byte text.
 */
#include "store/bare_line_feed.h"

#include <gtest/gtest.h>

#include <string>

namespace plumo {
namespace {

TEST(BareLineFeedTest, TellsAnLfThatNoCrComesBefore) {
  const struct {
    std::string lines;
    bool bare;
  } cases[] = {
      {"", false},         {"a\r\n", false},        {"a\r\nb\r\n;\r\n", false},
      {"\r\n\r\n", false}, {"a\r\r\n", false},  // a CR in the text, then a line end
      {"\n", true},                             // first: no CR before it
      {"\na\r\n", true},   {"a\nb\r\n", true},      {"a\r\n\n", true},
      {"a\n\r\n", true},   {"a\r\nb\r\nc\n", true},  // the last byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HoldsBareLineFeed(c.lines), c.bare) << testing::PrintToString(c.lines);
  }
}

TEST(BareLineFeedTest, FindsOneLfAnywhereInManyLines) {
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += "Signature line of some ordinary length\r\n";
  EXPECT_FALSE(HoldsBareLineFeed(lines));
  // Each line is 40 bytes and 37 shares no factor with 40, so the offsets drift through every
  // column, the CR's included.
  for (size_t at = 0; at < lines.size(); at += 37) {
    // Writing an LF over a line's own LF would leave the text without a bare one.
    if (lines[at] == '\n') continue;
    std::string with_lf = lines;
    with_lf[at] = '\n';
    EXPECT_TRUE(HoldsBareLineFeed(with_lf)) << at;
  }
}

}  // namespace
}  // namespace plumo
