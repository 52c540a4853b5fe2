/*
 * Checks how draws go round a store: every distinct key that passes is given once before any comes
 * again, and the last one given does not open the next round unless it is the only one. Tables pin
 * single draws and records, runs feed each resulting round into the next draw, and random input is
 * held to a plain model built on sets. A round travels as a list of keys with the latest last,
 * while a draw is an index into the store's keys.
 */
#include "signature/round_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <span>
#include <vector>

namespace plumo {
namespace {

// Draws from a seeded generator, so that every order is reachable and runs repeat.
struct SeededDraw {
  std::mt19937 generator;
  explicit SeededDraw(unsigned seed) : generator(seed) {}
  // Gives a number from 0 to bound - 1. The bound must be at least 1: for 0 the unsigned
  // subtraction wraps round, and any 32-bit value could come.
  uint32_t operator()(uint32_t bound) {
    return std::uniform_int_distribution<uint32_t>(0, bound - 1)(generator);
  }
};

std::vector<size_t> All(size_t count) {
  std::vector<size_t> all;
  for (size_t i = 0; i < count; ++i) all.push_back(i);
  return all;
}

// One draw from a given round, every way the draw can go.
struct DrawCase {
  const char* name;
  // Oldest key first; it may hold repeats and keys that `keys` no longer has.
  std::vector<uint64_t> seen;
  std::vector<uint64_t> keys;
  std::vector<size_t> passing;
  std::set<uint64_t> may_draw;  // the keys a draw can give, every one of them reachable
  // The round after drawing key 0 of may_draw's order... given as the keys kept besides
  // the one drawn, which goes last.
  std::vector<uint64_t> kept;
};

// Each case runs with 64 seeds. A key outside may_draw fails as it comes, and one in may_draw that
// no seed gave fails at the end, so the set is checked from both sides.
TEST(RoundDraw, OneDrawFromEachShapeOfRound) {
  // Take the round {4, 1, 2} where only keys 1 and 2 pass. Both are used, so they begin anew: 2
  // was drawn last and cannot come, which leaves 1. Both leave the round, 4 stays because it is
  // outside the filter, and 1 goes last, giving {4, 1}.
  const DrawCase cases[] = {
      {"a new round draws from all", {}, {1, 2, 3}, All(3), {1, 2, 3}, {}},
      {"the round's unused entries only", {2}, {1, 2, 3}, All(3), {1, 3}, {2}},
      {"the last unused one", {3, 1}, {1, 2, 3}, All(3), {2}, {3, 1}},
      {"a full round starts anew without the last", {1, 3, 2}, {1, 2, 3}, All(3), {1, 3}, {}},
      {"one entry, again and again", {5}, {5}, All(1), {5}, {}},
      {"one passing, again and again", {5}, {5, 6}, {0}, {5}, {}},
      {"equal keys are one entry", {7}, {7, 7, 8}, All(3), {8}, {7}},
      {"equal keys end a round together", {7, 8}, {7, 8, 7}, All(3), {7}, {}},
      {"keys of removed entries leave", {9, 1}, {1, 2}, All(2), {2}, {1}},
      {"a round whose entries are all gone", {9, 8}, {1, 2}, All(2), {1, 2}, {}},
      {"a key seen twice counts once", {1, 1, 2}, {1, 2, 3}, All(3), {3}, {1, 2}},
      {"filtered: the passing that are unused", {1}, {1, 2, 3, 4}, {0, 1, 2}, {2, 3}, {1}},
      {"filtered: when all that pass are used, only those leave",
       {4, 1, 2},
       {1, 2, 3, 4},
       {0, 1},
       {1},
       {4}},
      {"filtered: the unused one of those that pass", {1, 2}, {1, 2, 3}, {1, 2}, {3}, {1, 2}},
      {"the last drawn never opens a new round of those that pass",
       {3, 1, 2},
       {1, 2, 3},
       {0, 1},
       {1},
       {3}},
      {"a round goes on across an edit: new entries join it",
       {1, 2},
       {2, 10, 1, 11},
       All(4),
       {10, 11},
       {1, 2}},
  };
  for (const DrawCase& c : cases) {
    std::set<uint64_t> drawn;
    for (unsigned seed = 0; seed < 64; ++seed) {
      SeededDraw draw(seed);
      const RoundDraw got = DrawInRound(c.seen, c.keys, c.passing, std::ref(draw));
      const uint64_t key = c.keys[got.index];
      drawn.insert(key);
      EXPECT_TRUE(c.may_draw.count(key)) << c.name << ": drew " << key;
      // The first of equal keys stands for them.
      EXPECT_EQ(got.index, size_t(std::find(c.keys.begin(), c.keys.end(), key) - c.keys.begin()))
          << c.name;
      std::vector<uint64_t> expected = c.kept;
      expected.push_back(key);
      EXPECT_EQ(got.seen, expected) << c.name;
    }
    EXPECT_EQ(drawn, c.may_draw) << c.name;
  }
}

// Draws one after the other, each on the round the last left, as runs do.
TEST(RoundDraw, RunAfterRunEachPassingEntryOncePerRoundAndNeverTwiceInARow) {
  struct Case {
    const char* name;
    std::vector<uint64_t> keys;
    std::vector<size_t> passing;
    size_t distinct;
  };
  const Case cases[] = {
      {"two entries", {1, 2}, All(2), 2},
      {"six entries", {10, 20, 30, 40, 50, 60}, All(6), 6},
      {"equal texts count as one", {7, 7, 8, 9}, All(4), 3},
      {"a filter of three among five", {1, 2, 3, 4, 5}, {0, 2, 4}, 3},
  };
  for (const Case& c : cases) {
    for (unsigned seed = 0; seed < 50; ++seed) {
      SeededDraw draw(seed);
      // Starting from an empty round puts the round boundaries at multiples of `distinct`, which
      // the slices below count on.
      std::vector<uint64_t> seen;
      std::vector<uint64_t> picks;
      for (size_t i = 0; i < c.distinct * 5; ++i) {
        RoundDraw got = DrawInRound(seen, c.keys, c.passing, std::ref(draw));
        picks.push_back(c.keys[got.index]);
        seen = std::move(got.seen);
        EXPECT_LE(seen.size(), c.distinct) << c.name;
      }
      // With six entries the 30 picks are cut at 0, 6, 12, 18 and 24. A slice with fewer than six
      // different keys means one came again before its round was over.
      for (size_t start = 0; start < picks.size(); start += c.distinct) {
        std::set<uint64_t> one_round(picks.begin() + start, picks.begin() + start + c.distinct);
        EXPECT_EQ(one_round.size(), c.distinct) << c.name << ", seed " << seed;
      }
      // The slices cannot show a key that ends one round and opens the next; comparing neighbours
      // over the whole run does.
      for (size_t i = 1; i < picks.size(); ++i) {
        EXPECT_NE(picks[i], picks[i - 1]) << c.name << ", seed " << seed << ", pick " << i;
      }
    }
  }
}

// The index was drawn earlier, so recording goes by the round as it is now. With {2, 1} and key 2
// drawn, 2 is used already but 3 is not, so just 2 moves to the end: {1, 2}. With {1, 3, 2} and
// key 1 drawn, all that pass are used, so all leave and {1} remains.
TEST(RoundDraw, ADrawRecordedOnARoundThatWentOnMeanwhile) {
  struct Case {
    const char* name;
    std::vector<uint64_t> seen;  // as another program left it
    std::vector<size_t> passing;
    size_t drawn;
    std::vector<uint64_t> expected;
  };
  const std::vector<uint64_t> keys = {1, 2, 3};
  const Case cases[] = {
      {"unused: it joins the round", {1}, All(3), 1, {1, 2}},
      {"given meanwhile by another: it goes last, no new round", {2, 1}, All(3), 1, {1, 2}},
      {"the last of the round: a new one", {1, 3, 2}, All(3), 0, {1}},
      {"a filtered new round keeps the others'", {3, 1, 2}, {0, 1}, 0, {3, 1}},
      {"keys of removed entries leave", {9, 1}, All(3), 2, {1, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordInRound(c.seen, keys, c.passing, c.drawn), c.expected) << c.name;
  }
}

// The rules of a round written out plainly, with sets, as a model the table-based draw
// is held to.
struct ModelRound {
  std::vector<uint64_t> order;
  std::set<uint64_t> used;
};

// Keeps the keys that `keys` still has, each at its first place: {9, 1, 2, 1} over {1, 2} becomes
// {1, 2}, so 2 counts as the last drawn.
ModelRound Known(const std::vector<uint64_t>& seen, const std::vector<uint64_t>& keys) {
  const std::set<uint64_t> drawable(keys.begin(), keys.end());
  ModelRound round;
  for (uint64_t key : seen) {
    if (drawable.count(key) && round.used.insert(key).second) round.order.push_back(key);
  }
  return round;
}

// Expects a round that has been through Known. An unused key is simply appended. A used one first
// leaves its old place, and takes the other passing keys with it only when all of them are used,
// which is what begins a new round.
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

// Candidates are listed in the order of `passing`, because the number drawn is a position in that
// list and has to name the same entry here as in the real draw. `passing` must not be empty.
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
  // All that pass are used, so each of them may come again except the last drawn. A lone key is
  // let through even if it was the last, or nothing would be left to draw from.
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

// Key 6 alone passes and is used already. Each draw takes it out and puts it back at the end,
// while 5, outside the filter, stays in front, so {5, 6} comes out unchanged.
TEST(RoundDraw, OneEntryThatPassesIsGivenEveryTime) {
  const std::vector<uint64_t> keys = {5, 6};
  std::vector<uint64_t> seen = {5, 6};
  for (int i = 0; i < 3; ++i) {
    RoundDraw drawn = DrawInRound(seen, keys, std::vector<size_t>{1}, [](uint32_t) { return 0u; });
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
    // Keys run from 0 to entries + 2 and those of the round from 0 to entries + 5: such small
    // ranges make repeats common, and the round's top three values are stale in any store.
    for (uint64_t& key : keys) key = below(entries + 3);
    std::vector<uint64_t> seen(below(entries + 4));
    for (uint64_t& key : seen) key = below(entries + 6);
    // Every fourth trial, all entries pass, given without a list.
    const bool all = trial % 4 == 0;
    std::vector<size_t> passing;
    for (size_t i = 0; i < entries; ++i) {
      if (all || below(3) != 0) passing.push_back(i);
    }
    if (passing.empty()) passing.push_back(below(entries));
    const PassingEntries drawn_from = all ? PassingEntries::All(entries) : passing;
    // Taken once per trial and not inside the lambda, so that the calls below and the model get
    // the same number for the same bound.
    const uint32_t pick = static_cast<uint32_t>(generator());
    const DrawBelowBound draw = [&](uint32_t bound) { return pick % bound; };
    const RoundDraw got = DrawInRound(seen, keys, drawn_from, draw);
    const RoundDraw want = ModelDraw(seen, keys, passing, draw);
    ASSERT_EQ(got.index, want.index) << trial;
    ASSERT_EQ(got.seen, want.seen) << trial;
    const KeyIndex index(keys);
    RoundReading reading;
    ASSERT_EQ(DrawnInRound(seen, index, drawn_from, draw, &reading), want.index) << trial;
    // Any passing entry, not just the one drawn, so that records of a key already used while
    // others are not are covered too.
    const size_t given = passing[below(passing.size())];
    ASSERT_EQ(RecordAfterReading(seen, index, drawn_from, given, std::move(reading)),
              ModelRecord(Known(seen, keys), keys, passing, given))
        << trial;
    ASSERT_EQ(RecordInRound(seen, keys, drawn_from, given),
              ModelRecord(Known(seen, keys), keys, passing, given))
        << trial;
    // The same round read as it comes, in pieces of any length, and recorded as it is
    // given again.
    RoundMarks marks(index);
    // A length of 0 adds an empty piece and leaves `from` where it was, so the next turn tries
    // again.
    for (size_t from = 0; from < seen.size();) {
      const size_t length = std::min(seen.size() - from, below(4));
      marks.Add(std::span(seen).subspan(from, length));
      from += length;
    }
    ASSERT_EQ(marks.Drawn(drawn_from, draw), want.index) << trial;
    // Record comes before Keeps is asked, key by key in the round's order. A key repeated in
    // `seen` must be kept at most once, as the model drops repeats.
    marks.Record(drawn_from, given);
    std::vector<uint64_t> recorded;
    for (uint64_t key : seen) {
      if (marks.Keeps(key)) recorded.push_back(key);
    }
    recorded.push_back(marks.DrawnKey());
    ASSERT_EQ(recorded, ModelRecord(Known(seen, keys), keys, passing, given)) << trial;
    // The marks left are those of the round written, for the next draw.
    marks.Recorded();
    const uint32_t next_pick = static_cast<uint32_t>(generator());
    const DrawBelowBound next_draw = [&](uint32_t bound) { return next_pick % bound; };
    ASSERT_EQ(marks.Drawn(drawn_from, next_draw),
              ModelDraw(recorded, keys, passing, next_draw).index)
        << trial;
  }
}

}  // namespace
}  // namespace plumo
