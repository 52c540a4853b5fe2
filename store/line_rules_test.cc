/*
 * Pins the two tests by which lines are recognised: an exact match of a section name at the start,
 * and a ';' as the first character.
 */
#include "store/line_rules.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

TEST(LineRules, SectionLinesCompareExactlyOverTheirLength) {
  EXPECT_TRUE(BeginsWith("[Header]", kHeaderLine));
  EXPECT_TRUE(BeginsWith("[Header] and more", kHeaderLine));
  EXPECT_FALSE(BeginsWith("[header]", kHeaderLine));
  EXPECT_FALSE(BeginsWith(" [Header]", kHeaderLine));
  // A line shorter than the prefix is compared as it is and cannot match.
  EXPECT_FALSE(BeginsWith("[Head", kHeaderLine));
  EXPECT_TRUE(BeginsWith("[Body]xyz", kBodyLine));
  EXPECT_FALSE(BeginsWith("[BODY]", kBodyLine));
}

TEST(LineRules, SeparatorIsAnyLineStartingWithSemicolon) {
  EXPECT_TRUE(IsSeparator(";"));
  EXPECT_TRUE(IsSeparator(";-- any text"));
  EXPECT_FALSE(IsSeparator(""));
  EXPECT_FALSE(IsSeparator(" ;"));
}

}  // namespace
}  // namespace plumo
