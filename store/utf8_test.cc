/*
 * Checks how bytes are grouped into characters, singly and in prefixes under a character limit.
 * Broken, overlong and out-of-range sequences count byte by byte, so the tables set them beside
 * whole ones. CharacterLength, checked against its own table, then serves as the yardstick for
 * PrefixLength's faster paths.
 */
#include "store/utf8.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

TEST(Utf8, WellFormedSequencesAreOneCharacter) {
  struct Case {
    std::string text;
    size_t length;
  } cases[] = {
      {"a", 1},
      {"\xC3\xA9", 2},          // é
      {"\xE2\x82\xAC", 3},      // €
      {"\xF0\x9F\x98\x80", 4},  // 😀
      {"\xC3", 1},              // lead byte alone
      {"\xC3"
       "a",
       1},                      // lead byte before ASCII
      {"\xC0\xAF", 1},          // overlong form
      {"\xE0\x80\x80", 1},      // overlong form
      {"\xED\xA0\x80", 1},      // surrogate
      {"\xF4\x90\x80\x80", 1},  // above U+10FFFF
      {"\x80", 1},              // continuation byte alone
      {"\xE9", 1},              // é in Windows-1252
  };
  for (const Case& c : cases) EXPECT_EQ(CharacterLength(c.text), c.length) << c.text;
}

TEST(Utf8, PrefixNeverSplitsASequence) {
  std::string text =
      "ab\xE2\x82\xAC"
      "cd";
  size_t characters = 0;
  EXPECT_EQ(PrefixLength(text, 2, &characters), 2u);
  // The third character takes bytes 2 to 4 whole, so the prefix grows from 2 bytes to 5.
  EXPECT_EQ(PrefixLength(text, 3, &characters), 5u);
  EXPECT_EQ(characters, 3u);
  // 100 exceeds the size, but the text is not ASCII, so its characters are still counted: 5 in 7
  // bytes.
  EXPECT_EQ(PrefixLength(text, 100, &characters), text.size());
  EXPECT_EQ(characters, 5u);
}

TEST(Utf8, PrefixCountsAsCharacterByCharacterAcrossAsciiRuns) {
  // ASCII runs of every length around the 8 and 32 bytes taken at once, alone and next
  // to sequences whole, broken and cut at the end.
  const std::string others[] = {"", "\xE2\x82\xAC", "\xC3", "\x80", "\xF0\x9F\x98\x80", "\xE2\x82"};
  for (size_t run = 0; run <= 70; ++run) {
    for (const std::string& other : others) {
      // With run 9 there is no b between, so the two copies of `other` touch; with run 10 one b
      // separates them.
      const std::string text = std::string(run, 'a') + other + std::string(run % 9, 'b') + other;
      // The prefix of `limit` characters, taken one character at a time.
      size_t bytes = 0;
      size_t count = 0;
      // bytes and count hold the answer for `limit` and advance only after the comparison. Going
      // one past the byte size also covers limits the text cannot fill.
      for (size_t limit = 0; limit <= text.size() + 1; ++limit) {
        size_t characters = 0;
        EXPECT_EQ(PrefixLength(text, limit, &characters), bytes) << text << ", " << limit;
        EXPECT_EQ(characters, count) << text << ", " << limit;
        if (bytes < text.size()) {
          bytes += CharacterLength(std::string_view(text).substr(bytes));
          ++count;
        }
      }
    }
  }
}

TEST(Utf8, CutSequenceTailFindsOnlyPossibleSequences) {
  // 0x82 alone starts nothing; then 0xE2 wants three bytes and has two that fit, so the tail is 2.
  EXPECT_EQ(CutSequenceTail("ab\xE2\x82"), 2u);
  EXPECT_EQ(CutSequenceTail("ab\xF0\x9F\x98"), 3u);
  EXPECT_EQ(CutSequenceTail("ab\xC3"), 1u);
  EXPECT_EQ(CutSequenceTail("ab\xE2\x82\xAC"), 0u);  // complete
  // The literal is split because a hex escape would take in the a as another digit.
  EXPECT_EQ(CutSequenceTail("ab\xE2"
                            "a"),
            0u);  // broken already
  EXPECT_EQ(CutSequenceTail("ab"), 0u);
  EXPECT_EQ(CutSequenceTail(""), 0u);
}

TEST(Utf8, WellFormedTextIsToldFromOtherBytes) {
  // \xC3\x28 fails because 0x28 is below 0x80, the lowest second byte 0xC3 allows.
  const std::pair<std::string, bool> cases[] = {{"", true},
                                                {"plain ascii", true},
                                                {"caf\xC3\xA9", true},
                                                {"\xE2\x82\xAC 5", true},
                                                {"\xF0\x9F\x98\x80", true},
                                                {"caf\xE9", false},
                                                {"\xC3", false},
                                                {"\xC3\x28", false},
                                                {"\xED\xA0\x80", false},
                                                {"\xC0\xAF", false},
                                                {"ok then \xFF", false}};
  for (const auto& [text, well_formed] : cases) {
    EXPECT_EQ(IsWellFormedUtf8(text), well_formed) << text;
  }
}

}  // namespace
}  // namespace plumo
