#include "signature/seen_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plumo {
namespace {

TEST(SeenKeys, WrittenAsOneKeyALineAndReadBack) {
  const std::vector<uint64_t> keys = {0, 0xcbf29ce484222325ull, UINT64_MAX, 0x10};
  const std::string text = FormatSeenKeys(keys);
  EXPECT_EQ(text, "0000000000000000\ncbf29ce484222325\nffffffffffffffff\n0000000000000010\n");
  EXPECT_EQ(ParseSeenKeys(text), keys);
  EXPECT_EQ(FormatSeenKeys({}), "");
  EXPECT_LE(text.size(), LongestSeenText(keys.size()));
}

TEST(SeenKeys, WhatIsAndWhatIsNoRound) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::vector<uint64_t>> keys;
  };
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
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSeenKeys(c.text), c.keys) << c.name;
}

}  // namespace
}  // namespace plumo
