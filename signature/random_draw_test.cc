/*
 * Checks DrawBelow on fixed clock readings, so each run sees the same draws. Some tests pin
 * repeatability and exact values, the others range, evenness and how far neighbouring readings
 * differ.
 */
#include "signature/random_draw.h"

#include <gtest/gtest.h>

#include <vector>

namespace plumo {
namespace {

std::vector<ClockReading> EveryHundredthOfAMinute() {
  std::vector<ClockReading> readings;
  for (int s = 0; s < 60; ++s) {
    for (int h = 0; h < 100; ++h) readings.push_back({9, 30, s, h});
  }
  return readings;
}

TEST(RandomDraw, EqualClockReadingsGiveEqualDraws) {
  for (uint32_t bound : {2u, 3u, 1000u, 32767u}) {
    ClockReading clock{10, 11, 12, 13};
    EXPECT_EQ(DrawBelow(clock, bound), DrawBelow(clock, bound));
  }
}

TEST(RandomDraw, IsTheSameOnEveryPlatform) {
  // Fixed values: a change of generator or reduction shows here.
  EXPECT_EQ(DrawBelow({0, 0, 0, 0}, 1000), 33u);
  // The seed is the time in hundredths of a second: 45296 seconds and 78 hundredths give 4529678.
  EXPECT_EQ(DrawBelow({12, 34, 56, 78}, 1000), 376u);
  EXPECT_EQ(DrawBelow({23, 59, 59, 99}, 32767), 22626u);
}

TEST(RandomDraw, StaysBelowTheBoundAndReachesEveryValueEvenly) {
  // Bound 1 returns 0 before any generator is made, so all 6000 readings count for value 0.
  for (uint32_t bound : {1u, 2u, 3u, 7u, 10u}) {
    std::vector<int> seen(bound);
    auto readings = EveryHundredthOfAMinute();
    for (const ClockReading& clock : readings) {
      uint32_t r = DrawBelow(clock, bound);
      ASSERT_LT(r, bound);
      ++seen[r];
    }
    // For bound 10 this is 600, and each count may be off by 60.
    double expected = static_cast<double>(readings.size()) / bound;
    for (uint32_t r = 0; r < bound; ++r) {
      EXPECT_NEAR(seen[r], expected, expected * 0.1) << "value " << r << " below " << bound;
    }
  }
}

TEST(RandomDraw, NeighbouringHundredthsDiffer) {
  int changes = 0;
  for (int h = 1; h < 100; ++h) {
    // Each of the 99 neighbouring pairs adds 1 when its draws differ; a few may coincide by
    // chance.
    changes += DrawBelow({8, 0, 0, h}, 1000) != DrawBelow({8, 0, 0, h - 1}, 1000);
  }
  EXPECT_GT(changes, 90);
}

}  // namespace
}  // namespace plumo
