/*
 * Holds the integer and boolean parsers to fixed inputs, choosing fallbacks that make a refusal
 * visible. The integer table passes -1 as fallback, so a row that expects -1 is refused text,
 * except "$FFFFFFFF", whose 32 bits are -1 themselves.
 */
#include "store/profile_value.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

// The rows next to 2147483647 and -2147483648 pin both ends of the decimal range; hexadecimal runs
// to 32 bits instead, so "$80000000" is INT32_MIN.
TEST(ProfileInteger, ReadsAsTheIntegerRuleSays) {
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"0x10", 16},
      {"0X10", 16},
      {"$10", 16},
      {" 16", 16},
      {"\t16", 16},
      {"+16", 16},
      {"16", 16},
      {"-16", -16},
      {"$ff", 255},
      {"$FF", 255},
      {"-$10", -16},
      {"+$10", 16},
      {" 0x10", -1},
      {"-0x10", -1},
      {"abc", -1},
      {"", -1},
      {"16 ", -1},
      {"1 6", -1},
      {"$", -1},
      {"+", -1},
      {"0x", -1},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"$7FFFFFFF", INT32_MAX},
      {"$100000000", -1},
      {"$000000010", 16},
      {"2147483647", INT32_MAX},
      {"2147483648", -1},
      {"-2147483648", INT32_MIN},
      {"-2147483649", -1},
      {"99999999999999999999", -1},
      {"-$FFFFFFFF", 1},
      {"0", 0},
      {"-0", 0},
      {"12a", -1},
      {"$1g", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseProfileInteger(c.text, -1), c.expected) << c.text;
}

// "yes" is tried with both fallbacks, to show that refused text gives what the caller passed.
TEST(ProfileBoolean, AnyNonzeroIntegerIsTrue) {
  EXPECT_TRUE(ParseProfileBoolean("1", false));
  EXPECT_TRUE(ParseProfileBoolean("2", false));
  EXPECT_TRUE(ParseProfileBoolean("-1", false));
  EXPECT_TRUE(ParseProfileBoolean("$10", false));
  EXPECT_FALSE(ParseProfileBoolean("0", false));
  EXPECT_FALSE(ParseProfileBoolean("yes", false));
  EXPECT_FALSE(ParseProfileBoolean("", false));
  EXPECT_TRUE(ParseProfileBoolean("yes", true));
}

}  // namespace
}  // namespace plumo
