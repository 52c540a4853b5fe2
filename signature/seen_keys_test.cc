/*
 * Checks that keys written as text come back as the same keys in the same order, and that text of
 * any other shape is refused as a whole. The written form is compared byte for byte once and then
 * parsed again. ParseSeenKeys is in turn the measure for SeenKeysReader: the same text cut into
 * pieces must give the same answer, a refusal included.
 */
#include "signature/seen_keys.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace plumo {
namespace {

TEST(SeenKeys, WrittenAsOneKeyALineAndReadBack) {
  // Zero and 0x10 need leading zeros to fill 16 digits, and UINT64_MAX uses all 64 bits.
  const std::vector<uint64_t> keys = {0, 0xcbf29ce484222325ull, UINT64_MAX, 0x10};
  const std::string text = FormatSeenKeys(keys);
  EXPECT_EQ(text, "0000000000000000\ncbf29ce484222325\nffffffffffffffff\n0000000000000010\n");
  EXPECT_EQ(ParseSeenKeys(text), keys);
  EXPECT_EQ(FormatSeenKeys(std::vector<uint64_t>{}), "");
  // Four keys take 4 * 17 = 68 bytes; the bound is (4 + 1) * 18 = 90.
  EXPECT_LE(text.size(), LongestSeenText(keys.size()));
}

// A round is lines of sixteen hexadecimal digits, and nothing else.
TEST(SeenKeys, WhatIsAndWhatIsNoRound) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::vector<uint64_t>> keys;
  };
  // An empty text is a round without keys, so it gives an empty vector, not nullopt. The binary
  // text states its length because it holds a NUL, where a plain literal would end.
  const Case cases[] = {
      {"empty", "", std::vector<uint64_t>{}},
      {"CR LF line ends", "000000000000000a\r\n000000000000000b\r\n",
       std::vector<uint64_t>{10, 11}},
      {"the last line without its end", "000000000000000a\n000000000000000b",
       std::vector<uint64_t>{10, 11}},
      {"capital digits", "00000000000000AB\n", std::vector<uint64_t>{0xab}},
      {"an empty line", "000000000000000a\n\n000000000000000b\n", std::nullopt},
      {"a short key", "00000000000000a\n", std::nullopt},
      {"a long key", "0000000000000000a\n", std::nullopt},
      {"no hex digit", "000000000000000g\n", std::nullopt},
      {"a blank after the key", "000000000000000a \n", std::nullopt},
      {"a CR alone ends no line", "000000000000000a\r000000000000000b\n", std::nullopt},
      {"a binary mess", std::string("\0\x01\xff\x1a\n", 5), std::nullopt},
      {"a store", "[Files]\r\nSigs=2\r\n", std::nullopt},
      {"two keys", "00000000000000ff\nFEDCBA9876543210\n",
       std::vector<uint64_t>{0xff, 0xfedcba9876543210}},
      {"CR LF line ends", "00000000000000ff\r\n0000000000000001\r\n",
       std::vector<uint64_t>{0xff, 1}},
      {"the last line without its end", "00000000000000ff\n0000000000000001",
       std::vector<uint64_t>{0xff, 1}},
      {"a digit short", "00000000000000f\n", std::nullopt},
      {"a digit short, then CR LF", "00000000000000f\r\n", std::nullopt},
      {"a digit more", "00000000000000fff\n", std::nullopt},
      {"no hexadecimal digit", "00000000000000fg\n", std::nullopt},
      {"a byte past f", "000000000000000\xc6\n", std::nullopt},
      {"an empty line", "00000000000000ff\n\n", std::nullopt},
      {"a line end among the digits", "0000000\n00000000\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSeenKeys(c.text), c.keys) << c.name;
}

TEST(SeenKeys, ReadInPiecesOfAnySizeAsWhole) {
  const std::string texts[] = {
      "000000000000000a\r\n000000000000000b\r\n000000000000000c",
      "000000000000000a\n000000000000000b\n",
      "000000000000000a\n\n000000000000000b\n",
      "000000000000000a\r000000000000000b\n",
      "0000000000000000a\n",
      "00000000000000f\r\n",
      "0000000\n00000000\n",
  };
  for (const std::string& text : texts) {
    // At 17 bytes a piece the first text is cut between CR and LF: 16 digits and a CR are the
    // longest unfinished line the reader keeps.
    for (size_t size = 1; size <= text.size(); ++size) {
      SeenKeysReader reader;
      // What Add returns can be ignored: after a bad line further calls change nothing, and Finish
      // gives nullopt.
      for (size_t at = 0; at < text.size(); at += size) reader.Add(text.substr(at, size));
      EXPECT_EQ(reader.Finish(), ParseSeenKeys(text)) << text << " in pieces of " << size;
    }
  }
}

TEST(SeenKeys, ReadBackAsWritten) {
  std::mt19937_64 generator(5);
  std::vector<uint64_t> keys = {0, UINT64_MAX};
  for (int i = 0; i < 1000; ++i) keys.push_back(generator());
  const std::string text = FormatSeenKeys(keys);
  // For n keys this is (n + 1) * 18 - 18 - n = 17n: 1002 keys take 17034 bytes.
  EXPECT_EQ(text.size(), LongestSeenText(keys.size()) - 18 - keys.size());
  EXPECT_EQ(ParseSeenKeys(text), keys);
}

}  // namespace
}  // namespace plumo
