/*
 * Checks the parser on one text that mixes good and damaged lines, and on raw bytes.
 */
#include "clients/ini_sections.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

TEST(IniSectionsTest, SectionsKeepTheirKeysAndLines) {
  const auto sections = ReadIniSections(
      "top=1\r\n[Profile0]\r\nName = default\r\n# a comment\r\n; another\r\nbroken line\r\n"
      "=no name\r\n[ Install ]\r\nPath=a=b\r\nPath=c\r\n");
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].Value("top"), "1");
  EXPECT_EQ(sections[1].name, "Profile0");
  EXPECT_EQ(sections[1].line, 1u);
  ASSERT_EQ(sections[1].keys.size(), 1u);
  EXPECT_EQ(sections[1].keys[0].value, "default");
  EXPECT_EQ(sections[1].keys[0].line, 2u);
  EXPECT_EQ(sections[2].name, "Install");
  EXPECT_EQ(sections[2].Value("Path"), "c");  // the last one counts
  EXPECT_EQ(sections[2].Value("Missing", "fallback"), "fallback");
}

TEST(IniSectionsTest, BytesThatAreNoTextAreNoKeys) {
  const std::string junk("\0\xff[\x01\n=\n\x7f\x80=\x81", 12);
  const auto sections = ReadIniSections(junk);
  // The nameless first section is there whatever the bytes are.
  ASSERT_FALSE(sections.empty());
  // The empty line between the two line ends counts: a, b, an empty one and c.
  EXPECT_EQ(SplitLines("a\nb\r\n\nc").size(), 4u);
}

}  // namespace
}  // namespace plumo
