/*
 * Drives EntryRound with seeded draws over short lists of made-up keys and checks the order in
 * which they come out. Picks gives the round its keys and then takes a number of picks, so calling
 * it again on the same round plays a store that changed between signatures. Results are compared
 * as keys, not as indexes, since an index means something only for the keys last given. Most
 * properties are tried over many seeds, because one order could satisfy them by chance.
 */
#include "signature/entry_round.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace plumo {
namespace {

// Draws from a seeded generator, so that every order is reachable and runs repeat.
struct SeededDraw {
  std::mt19937 generator;
  explicit SeededDraw(unsigned seed) : generator(seed) {}
  // Both ends of the distribution count, hence bound - 1; a bound of 0 would wrap to the largest
  // number.
  uint32_t operator()(uint32_t bound) {
    return std::uniform_int_distribution<uint32_t>(0, bound - 1)(generator);
  }
};

std::vector<uint64_t> Picks(EntryRound& round, const std::vector<uint64_t>& keys, int count,
                            SeededDraw& draw) {
  round.Update(keys);
  std::vector<uint64_t> picks;
  for (int i = 0; i < count; ++i) {
    // Passed by reference, because std::function would copy the generator and each call would then
    // draw from the same state again.
    std::optional<size_t> pick = round.Next(std::ref(draw));
    if (!pick) break;
    picks.push_back(keys[*pick]);
  }
  return picks;
}

struct RoundCase {
  const char* name;
  std::vector<uint64_t> keys;
  size_t distinct;
};

TEST(EntryRound, EachEntryOncePerRoundAndNeverTwiceInARow) {
  const RoundCase cases[] = {
      {"two entries", {1, 2}, 2},
      {"three entries", {1, 2, 3}, 3},
      {"six entries", {10, 20, 30, 40, 50, 60}, 6},
      {"equal texts count as one", {7, 7, 8, 9}, 3},
  };
  for (const RoundCase& c : cases) {
    for (unsigned seed = 0; seed < 50; ++seed) {
      SeededDraw draw(seed);
      EntryRound round;
      // Five whole rounds, so that the groups below come out even: keys 7, 7, 8, 9 make rounds of
      // three and 15 picks.
      const std::vector<uint64_t> picks = Picks(round, c.keys, int(c.distinct) * 5, draw);
      for (size_t start = 0; start < picks.size(); start += c.distinct) {
        std::set<uint64_t> one_round(picks.begin() + start, picks.begin() + start + c.distinct);
        EXPECT_EQ(one_round.size(), c.distinct) << c.name << ", seed " << seed;
      }
      // This also compares the last pick of a round with the first of the next, where the groups
      // above would not see a repeat.
      for (size_t i = 1; i < picks.size(); ++i) {
        EXPECT_NE(picks[i], picks[i - 1]) << c.name << ", seed " << seed << ", pick " << i;
      }
    }
  }
}

TEST(EntryRound, ASingleEntryComesEveryTimeAndNoneGivesNothing) {
  SeededDraw draw(1);
  EntryRound round;
  // With no other entry to open a new round, the last one is allowed to come again.
  EXPECT_EQ(Picks(round, {5}, 3, draw), (std::vector<uint64_t>{5, 5, 5}));
  // The round still remembers 5 as its last pick, but with no keys there is nothing to draw.
  round.Update({});
  EXPECT_EQ(round.Next(std::ref(draw)), std::nullopt);
}

TEST(EntryRound, EntriesAreKnownByTextNotByPlace) {
  for (unsigned seed = 0; seed < 50; ++seed) {
    SeededDraw draw(seed);
    EntryRound round;
    const uint64_t first = Picks(round, {1, 2, 3}, 1, draw)[0];
    // The same entries in another order, as after a removal renumbered them.
    std::vector<uint64_t> rest = Picks(round, {3, 2, 1}, 2, draw);
    rest.push_back(first);
    EXPECT_EQ(std::set<uint64_t>(rest.begin(), rest.end()), (std::set<uint64_t>{1, 2, 3}));
  }
}

TEST(EntryRound, AnAddedEntryJoinsTheRoundAndARemovedOneDropsOut) {
  for (unsigned seed = 0; seed < 50; ++seed) {
    SeededDraw draw(seed);
    EntryRound round;
    std::vector<uint64_t> picks = Picks(round, {1, 2, 3}, 1, draw);
    // A key not given out yet, so that its removal shortens what is left of the round.
    const uint64_t removed = picks[0] == 1 ? 2 : 1;
    std::vector<uint64_t> now;
    for (uint64_t key : {1, 2, 3, 4}) {
      if (key != removed) now.push_back(key);
    }
    // The round goes on with what is left of it and the new entry: two more picks.
    std::vector<uint64_t> rest = Picks(round, now, 2, draw);
    std::set<uint64_t> round_picks(rest.begin(), rest.end());
    round_picks.insert(picks[0]);
    EXPECT_EQ(round_picks.size(), 3u) << "seed " << seed;
    EXPECT_FALSE(round_picks.count(removed)) << "seed " << seed;
    EXPECT_TRUE(round_picks.count(4)) << "seed " << seed;
  }
}

TEST(EntryRound, EveryOrderOfARoundCanCome) {
  std::set<std::vector<uint64_t>> orders;
  for (unsigned seed = 0; seed < 200; ++seed) {
    SeededDraw draw(seed);
    EntryRound round;
    // A new round for each seed, since only a first round is free of a last pick that limits its
    // opening. Three keys have 3 * 2 * 1 = 6 orders.
    orders.insert(Picks(round, {1, 2, 3}, 3, draw));
  }
  EXPECT_EQ(orders.size(), 6u);
}

// A signature that could not be written gives nothing out: the draws of a failing spell
// are drawn again, and the round goes on as if they had not been.
TEST(EntryRound, DrawsThatAreNeverCommittedSpendNothing) {
  for (unsigned seed = 0; seed < 50; ++seed) {
    SeededDraw draw(seed);
    EntryRound round;
    round.Update({1, 2, 3});
    std::vector<uint64_t> given;
    for (int i = 0; i < 9; ++i) {
      // None, one or two draws are dropped before the first, second and third pick of a round.
      // They move the generator on but must leave the round untouched.
      for (int failed = 0; failed < i % 3; ++failed) round.Draw(std::ref(draw));
      const std::optional<EntryRound::Pick> pick = round.Draw(std::ref(draw));
      ASSERT_TRUE(pick);
      // The pick holds a slot among the unused entries, so it has to be committed before anything
      // else changes them.
      round.Commit(*pick);
      given.push_back(pick->key);
    }
    for (size_t start = 0; start < given.size(); start += 3) {
      EXPECT_EQ(std::set<uint64_t>(given.begin() + start, given.begin() + start + 3).size(), 3u)
          << "seed " << seed;
    }
    for (size_t i = 1; i < given.size(); ++i) EXPECT_NE(given[i], given[i - 1]) << "seed " << seed;
  }
}

}  // namespace
}  // namespace plumo
