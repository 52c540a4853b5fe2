/*
 * Checks how ShellWords splits quoted text and which paths QuotableForClients lets through. It
 * then ties the functions together: an accepted path, once wrapped by SingleQuoted, must split
 * back into exactly itself.
 */
#include "clients/shell_words.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

TEST(ShellWordsTest, QuotesAndBlanksMakeTheWords) {
  EXPECT_EQ(ShellWords("plumo --print --store '/home/a b/Plumo.ini'"),
            (std::vector<std::string>{"plumo", "--print", "--store", "/home/a b/Plumo.ini"}));
  // An escaped blank joins a and b, an escaped quote stays inside the double quotes, and '' at the
  // end still counts as an empty word.
  EXPECT_EQ(ShellWords("a\\ b \"c \\\"d\" ''"), (std::vector<std::string>{"a b", "c \"d", ""}));
  EXPECT_TRUE(ShellWords("  \t").empty());
}

// A path goes inside single quotes, which themselves stand inside a client's own quotes:
// anything that either would read differently is refused, never escaped.
TEST(ShellWordsTest, OnlyPathsThatSurviveBothQuotesAreAccepted) {
  const struct {
    std::string path;
    bool accepted;
  } kCases[] = {
      {"/home/ada/.plumo/Plumo.ini", true},
      {"/home/ada/my store/Plumo.ini", true},
      {"/home/ada/caf\xc3\xa9/Plumo.ini", true},
      {"/home/ada/it's/Plumo.ini", false},
      {"/home/ada/\"x\"/Plumo.ini", false},
      {"/home/ada/$HOME/Plumo.ini", false},
      {"/home/ada/`id`/Plumo.ini", false},
      {"/home/ada/a\\b/Plumo.ini", false},
      {"/home/ada/a\nb/Plumo.ini", false},
      {"/home/ada/a\rb/Plumo.ini", false},
      {"/home/ada/a\x1b[0m/Plumo.ini", false},
      {"/home/ada/a\x7f/Plumo.ini", false},
      {"/home/ada/#x/Plumo.ini", false},
      {"/home/ada/a;b/Plumo.ini", false},
      {"", false},
  };
  for (const auto& [path, accepted] : kCases) {
    EXPECT_EQ(QuotableForClients(path), accepted) << path;
    if (accepted) {
      // This matters for the path with a blank in it, which would split into two words without the
      // quotes.
      EXPECT_EQ(ShellWords(SingleQuoted(path)), std::vector<std::string>{path});
    }
  }
}

}  // namespace
}  // namespace plumo
