#include "signature/saved_round.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/fake_platform.h"
#include "signature/seen_keys.h"

namespace plumo {
namespace {

const std::string kStore = "/w/Plumo.ini";

std::vector<uint64_t> Keys(size_t count) {
  std::vector<uint64_t> keys(count);
  for (size_t i = 0; i < count; ++i) keys[i] = 0x1000 + i * 7919;
  return keys;
}

// Each draw a program of its own: the round lives in the file alone.
size_t DrawOnce(FakePlatform& platform, const std::vector<uint64_t>& keys, uint32_t pick) {
  platform.files.try_emplace(kStore, "[Body]\r\n");  // whose owner and mode the round takes
  std::vector<size_t> passing(keys.size());
  for (size_t i = 0; i < passing.size(); ++i) passing[i] = i;
  SavedRound round(platform, kStore);
  return round.Next(keys, passing, [&](uint32_t bound) { return pick % bound; });
}

TEST(SavedRound, AFileOfAnySizeCarriesTheRoundFromProgramToProgram) {
  for (size_t count : {size_t{1}, size_t{3}, size_t{300}, size_t{3000}}) {
    FakePlatform platform;
    const std::vector<uint64_t> keys = Keys(count);
    std::set<size_t> drawn;
    for (size_t i = 0; i < count; ++i) {
      drawn.insert(DrawOnce(platform, keys, static_cast<uint32_t>(i * 31)));
    }
    EXPECT_EQ(drawn.size(), count) << count << " entries: each once in a round";
    EXPECT_EQ(platform.files[SeenFileOf(kStore)].size(), count * 17) << count;
  }
}

TEST(SavedRound, AFileThatHoldsNoRoundOfTheStoreStartsANewOne) {
  const std::vector<uint64_t> keys = Keys(4);
  const std::string round_of_three =
      FormatSeenKeys(std::vector<uint64_t>{keys[0], keys[1], keys[2]});
  struct Case {
    const char* name;
    std::string file;
    size_t drawn;  // with pick 0
  };
  const Case cases[] = {
      {"the round goes on", round_of_three, 3},
      {"with CR LF line ends", "0000000000001000\r\n0000000000002eef\r\n0000000000004dde\r\n", 3},
      {"not a round", "not a round\n", 0},
      {"longer than a round of this store can be",
       round_of_three + std::string(LongestSeenText(keys.size()), '\n'), 0},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.files[SeenFileOf(kStore)] = c.file;
    EXPECT_EQ(DrawOnce(platform, keys, 0), c.drawn) << c.name;
  }
}

}  // namespace
}  // namespace plumo
