#include "signature/round_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace plumo {
namespace {

// The rules of a round written out plainly, with sets, as a model the table-based draw
// is held to.
struct ModelRound {
  std::vector<uint64_t> order;
  std::set<uint64_t> used;
};

ModelRound Known(const std::vector<uint64_t>& seen, const std::vector<uint64_t>& keys) {
  const std::set<uint64_t> drawable(keys.begin(), keys.end());
  ModelRound round;
  for (uint64_t key : seen) {
    if (drawable.count(key) && round.used.insert(key).second) round.order.push_back(key);
  }
  return round;
}

std::vector<uint64_t> ModelRecord(ModelRound round, const std::vector<uint64_t>& keys,
                                  const std::vector<size_t>& passing, size_t drawn) {
  const uint64_t key = keys[drawn];
  if (round.used.count(key)) {
    const bool all_used = std::all_of(passing.begin(), passing.end(),
                                      [&](size_t i) { return round.used.count(keys[i]) > 0; });
    std::set<uint64_t> leaving{key};
    if (all_used) {
      for (size_t i : passing) leaving.insert(keys[i]);
    }
    std::erase_if(round.order, [&](uint64_t k) { return leaving.count(k) > 0; });
  }
  round.order.push_back(key);
  return round.order;
}

RoundDraw ModelDraw(const std::vector<uint64_t>& seen, const std::vector<uint64_t>& keys,
                    const std::vector<size_t>& passing, const DrawBelowBound& draw) {
  ModelRound round = Known(seen, keys);
  std::vector<size_t> distinct;
  std::set<uint64_t> met;
  for (size_t i : passing) {
    if (met.insert(keys[i]).second) distinct.push_back(i);
  }
  std::vector<size_t> candidates;
  for (size_t i : distinct) {
    if (!round.used.count(keys[i])) candidates.push_back(i);
  }
  if (candidates.empty()) {
    for (size_t i : distinct) {
      if (distinct.size() == 1 || round.order.empty() || keys[i] != round.order.back()) {
        candidates.push_back(i);
      }
    }
  }
  RoundDraw result;
  result.index = candidates[draw(static_cast<uint32_t>(candidates.size()))];
  result.seen = ModelRecord(round, keys, passing, result.index);
  return result;
}

TEST(RoundDraw, EachPassingEntryOnceARoundAndNeverTwiceInARow) {
  const std::vector<uint64_t> keys = {10, 20, 30, 20, 40};  // entry 4 repeats entry 2
  const std::vector<size_t> passing = {0, 1, 2, 3};
  std::mt19937 generator(7);
  const DrawBelowBound draw = [&](uint32_t bound) { return generator() % bound; };
  std::vector<uint64_t> seen;
  std::vector<uint64_t> given;
  for (int i = 0; i < 30; ++i) {
    RoundDraw drawn = DrawInRound(seen, keys, passing, draw);
    EXPECT_NE(drawn.index, 3u) << "equal keys count as the first of them";
    given.push_back(keys[drawn.index]);
    seen = drawn.seen;
  }
  for (size_t round = 0; round < 10; ++round) {
    std::set<uint64_t> in_round(given.begin() + round * 3, given.begin() + round * 3 + 3);
    EXPECT_EQ(in_round, (std::set<uint64_t>{10, 20, 30})) << "round " << round;
  }
  for (size_t i = 1; i < given.size(); ++i) EXPECT_NE(given[i], given[i - 1]) << i;
}

TEST(RoundDraw, OneEntryThatPassesIsGivenEveryTime) {
  const std::vector<uint64_t> keys = {5, 6};
  std::vector<uint64_t> seen = {5, 6};
  for (int i = 0; i < 3; ++i) {
    RoundDraw drawn = DrawInRound(seen, keys, {1}, [](uint32_t) { return 0u; });
    EXPECT_EQ(drawn.index, 1u);
    seen = drawn.seen;
  }
  EXPECT_EQ(seen, (std::vector<uint64_t>{5, 6}));
}

// Random stores, rounds, filters and draws, with repeated keys and stale ones in the round.
TEST(RoundDraw, DrawsAndRecordsAsThePlainModelDoes) {
  std::mt19937 generator(12345);
  auto below = [&](size_t bound) { return static_cast<size_t>(generator() % bound); };
  for (int trial = 0; trial < 3000; ++trial) {
    const size_t entries = 1 + below(12);
    std::vector<uint64_t> keys(entries);
    for (uint64_t& key : keys) key = below(entries + 3);
    std::vector<uint64_t> seen(below(entries + 4));
    for (uint64_t& key : seen) key = below(entries + 6);
    std::vector<size_t> passing;
    for (size_t i = 0; i < entries; ++i) {
      if (below(3) != 0) passing.push_back(i);
    }
    if (passing.empty()) passing.push_back(below(entries));
    const uint32_t pick = static_cast<uint32_t>(generator());
    const DrawBelowBound draw = [&](uint32_t bound) { return pick % bound; };
    const RoundDraw got = DrawInRound(seen, keys, passing, draw);
    const RoundDraw want = ModelDraw(seen, keys, passing, draw);
    ASSERT_EQ(got.index, want.index) << trial;
    ASSERT_EQ(got.seen, want.seen) << trial;
    const size_t given = passing[below(passing.size())];
    ASSERT_EQ(RecordInRound(seen, keys, passing, given),
              ModelRecord(Known(seen, keys), keys, passing, given))
        << trial;
  }
}

}  // namespace
}  // namespace plumo
