#include "signature/seen_keys.h"

#include <gtest/gtest.h>

#include <random>

namespace plumo {
namespace {

TEST(SeenKeys, ReadsOnlyLinesOfSixteenDigits) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::vector<uint64_t>> keys;
  };
  const Case cases[] = {
      {"empty", "", std::vector<uint64_t>{}},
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

TEST(SeenKeys, ReadBackAsWritten) {
  std::mt19937_64 generator(5);
  std::vector<uint64_t> keys = {0, UINT64_MAX};
  for (int i = 0; i < 1000; ++i) keys.push_back(generator());
  const std::string text = FormatSeenKeys(keys);
  EXPECT_EQ(text.size(), LongestSeenText(keys.size()) - 18 - keys.size());
  EXPECT_EQ(ParseSeenKeys(text), keys);
}

}  // namespace
}  // namespace plumo
