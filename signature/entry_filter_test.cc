/*
 * Tests the line count and the filter decision apart from any store, with headers built line by
 * line and tags given directly.
 */
#include "signature/entry_filter.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

HeaderLines Header(std::initializer_list<std::string_view> lines) {
  HeaderLines header;
  for (std::string_view line : lines) header.Add(line);
  return header;
}

// In "dashes later" the lines "Ann" and "x" stand below the dashes, and 2 + 3 gives 5; "Regards,"
// is left out. In "only the first dashes" the second "-- " counts like "a" and "b", so 3 + 1 gives
// 4.
TEST(EntryFilter, CountsTheSignatureBelowTheHeadersFirstDashLine) {
  struct Case {
    const char* name;
    HeaderLines header;
    int64_t entry_lines;
    bool rev;
    int64_t counted;
  } cases[] = {
      {"no header", Header({}), 4, false, 4},
      {"header without dashes", Header({"Ann", "work.example"}), 3, false, 5},
      {"dashes first", Header({"-- ", "Ann"}), 3, false, 4},
      {"dashes later", Header({"Regards,", "-- ", "Ann", "x"}), 3, false, 5},
      {"only the first dashes", Header({"-- ", "a", "-- ", "b"}), 1, false, 4},
      {"dashes alone", Header({"-- "}), 0, false, 0},
      // Exactly "-- ": without its blank, or with more, it is an ordinary line.
      {"no blank", Header({"--", "Ann"}), 1, false, 3},
      {"two blanks", Header({"--  ", "Ann"}), 1, false, 3},
      {"blank first", Header({" -- ", "Ann"}), 1, false, 3},
      // With Rev the entry is written above the header and its dashes.
      {"rev with dashes", Header({"-- ", "Ann"}), 3, true, 1},
      {"rev without dashes", Header({"Ann"}), 3, true, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountedLines(c.header, c.entry_lines, c.rev), c.counted) << c.name;
  }
}

// Filters are written as required tags, excluded tags, then the line limit, where nullopt means no
// limit. Tags match whole and in any case, and a count equal to the limit still passes.
TEST(EntryFilter, AnEntryPassesWhenEveryPartHolds) {
  const std::vector<std::string> tags = {"Work", "short"};
  struct Case {
    const char* name;
    EntryFilter filter;
    int64_t counted_lines;
    bool passes;
  } cases[] = {
      {"no filter", {}, 100, true},
      {"required, any case", {{"work", "SHORT"}, {}, std::nullopt}, 4, true},
      {"one required missing", {{"work", "home"}, {}, std::nullopt}, 4, false},
      {"excluded absent", {{}, {"offensive"}, std::nullopt}, 4, true},
      {"excluded present", {{}, {"WORK"}, std::nullopt}, 4, false},
      {"at the limit", {{}, {}, 4}, 4, true},
      {"over the limit", {{}, {}, 4}, 5, false},
      {"all three", {{"short"}, {"offensive"}, 4}, 3, true},
      {"a prefix is no tag", {{"wor"}, {}, std::nullopt}, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PassesFilter(c.filter, tags, c.counted_lines), c.passes) << c.name;
  }
  // An entry without tags fails a required tag but passes an exclusion.
  EXPECT_FALSE(PassesFilter({{"work"}, {}, std::nullopt}, {}, 1));
  EXPECT_TRUE(PassesFilter({{}, {"work"}, std::nullopt}, {}, 1));
}

}  // namespace
}  // namespace plumo
