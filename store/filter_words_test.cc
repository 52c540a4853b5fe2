/*
 * Checks that filter words build the expected filter, that bad words are named and change nothing,
 * and that combining, relaxing and printing filters agree with each other. Filters are compared
 * whole, so the order and spelling of tags count.
 */
#include "store/filter_words.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

using Names = std::vector<std::string>;

EntryFilter Filter(Names required, Names excluded, std::optional<int64_t> max_lines) {
  return EntryFilter{std::move(required), std::move(excluded), max_lines};
}

// The filter the words make, or the first word's error.
EntryFilter FromWords(std::initializer_list<std::string_view> words) {
  EntryFilter filter;
  for (std::string_view word : words) {
    // A refused word fails the running test but does not stop the loop; the filter returned then
    // holds the words that were accepted.
    EXPECT_EQ(AddFilterWord(word, &filter).problem, FilterWordProblem::kNone) << word;
  }
  return filter;
}

TEST(FilterWords, WordsMakeTheFilter) {
  EXPECT_EQ(FromWords({"#work", "-#offensive", "lines<=4"}), Filter({"work"}, {"offensive"}, 4));
  // Repeats are dropped within each list regardless of case, and the first spelling is kept.
  EXPECT_EQ(FromWords({"#a", "#A", "-#b", "-#B"}), Filter({"a"}, {"b"}, std::nullopt));
  EXPECT_EQ(FromWords({"lines<=9", "lines<=4", "lines<=6"}), Filter({}, {}, 4));
  EXPECT_EQ(FromWords({"lines<=999999999"}).max_lines, kMostLines);
  EXPECT_TRUE(FromWords({}).empty());
}

// "lines<4" lacks the full prefix and is therefore unknown, not a bad number. 1000000000 is one
// above kMostLines, and the sign in "-1" is not a digit.
TEST(FilterWords, NamesTheWordThatIsWrong) {
  struct Case {
    std::string word;
    FilterWordProblem problem;
  } cases[] = {
      {"work", FilterWordProblem::kUnknown},
      {"none", FilterWordProblem::kUnknown},
      {"lines<4", FilterWordProblem::kUnknown},
      {"Lines<=4", FilterWordProblem::kUnknown},
      {"#", FilterWordProblem::kBadTag},
      {"-#", FilterWordProblem::kBadTag},
      {"#a,b", FilterWordProblem::kBadTag},
      {"-#" + std::string(33, 'x'), FilterWordProblem::kBadTag},
      {"lines<=", FilterWordProblem::kBadNumber},
      {"lines<=0", FilterWordProblem::kBadNumber},
      {"lines<=-1", FilterWordProblem::kBadNumber},
      {"lines<=4x", FilterWordProblem::kBadNumber},
      {"lines<=1000000000", FilterWordProblem::kBadNumber},
  };
  for (const Case& c : cases) {
    EntryFilter filter;
    FilterWordError error = AddFilterWord(c.word, &filter);
    EXPECT_EQ(error.problem, c.problem) << c.word;
    EXPECT_EQ(error.word, c.word);
    // A refused word must leave no trace in the filter.
    EXPECT_TRUE(filter.empty()) << c.word;
  }
}

TEST(FilterWords, TheCommandLineNarrowsARuleAndRelaxingKeepsOnlyExclusions) {
  const EntryFilter rule = Filter({"work"}, {"offensive"}, 6);
  // "WORK" is already held as "work", so only "short" joins, and the smaller limit, 4, replaces 6.
  EXPECT_EQ(Narrowed(rule, Filter({"short", "WORK"}, {"long"}, 4)),
            Filter({"work", "short"}, {"offensive", "long"}, 4));
  // A looser limit of 9 cannot widen the rule's 6.
  EXPECT_EQ(Narrowed(rule, Filter({}, {}, 9)), rule);
  EXPECT_EQ(Narrowed(EntryFilter{}, rule), rule);
  EXPECT_EQ(Relaxed(Filter({"work"}, {"offensive", "long"}, 4)),
            Filter({}, {"offensive", "long"}, std::nullopt));
  EXPECT_EQ(FilterText(DroppedByRelaxing(Filter({"work"}, {"offensive"}, 4))), "#work lines<=4");
}

TEST(FilterWords, TextIsTheWordsThatReadBackAsTheSameFilter) {
  const EntryFilter filter = Filter({"work", "short"}, {"offensive"}, 4);
  EXPECT_EQ(FilterText(filter), "#work #short -#offensive lines<=4");
  EXPECT_EQ(FilterText(EntryFilter{}), "");
  EntryFilter read;
  // These are the words of the text above in its order, which the comparison needs because the
  // lists are compared in order.
  for (std::string_view word : {"#work", "#short", "-#offensive", "lines<=4"}) {
    AddFilterWord(word, &read);
  }
  EXPECT_EQ(read, filter);
}

}  // namespace
}  // namespace plumo
