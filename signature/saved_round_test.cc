/*
 * Checks that a round outlives the program that draws from it, on a fake platform whose files,
 * locks and failures the tests set. One-off draws build a new SavedRound each time, so the file
 * alone links them; other tests keep one SavedRound and let further programs replace the file
 * under it. A draw has to be made whatever befalls the file or the lock, and a round that could
 * not be saved must leave the old file as it was. The long random test follows Draw and Commit
 * with a model that holds the round whole.
 */
#include "signature/saved_round.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "platform/result_codes.h"
#include "signature/seen_keys.h"

namespace plumo {
namespace {

const std::string kStore = "/w/Plumo.ini";
const std::string kSeen = "/w/Plumo.ini.seen";

EntryCatalog CatalogOf(const std::vector<uint64_t>& keys) {
  EntryCatalog catalog;
  for (uint64_t key : keys) {
    catalog.keys.push_back(key);
    catalog.entries.push_back({0, 1, 0});
  }
  return catalog;
}

std::vector<size_t> All(size_t count) {
  std::vector<size_t> all;
  for (size_t i = 0; i < count; ++i) all.push_back(i);
  return all;
}

struct Fixture {
  FakePlatform platform;
  EntryCatalog catalog = CatalogOf({11, 22, 33, 44, 55});
  int draws = 0;

  Fixture() {
    platform.working_directory = "/w";
    platform.files[kStore] = "[Files]\r\n";
  }
  // Each draw its own clock reading, so that draws differ as runs' do.
  uint64_t Draw(const std::vector<size_t>& passing) {
    // Counted up first, so draw 1 reads the clock as {9, 0, 1, 37} and draw 61 as {9, 1, 1, 57}.
    ++draws;
    const ClockReading clock{9, draws / 60, draws % 60, draws * 37 % 100};
    return catalog.keys[DrawInSavedRound(platform, kStore, catalog, passing, clock)];
  }
  // A file that cannot be parsed comes back as {99}, a key the catalog does not have, so it cannot
  // pass for a round.
  std::vector<uint64_t> Saved() {
    return ParseSeenKeys(platform.files.at(kSeen)).value_or(std::vector<uint64_t>{99});
  }
};

TEST(SavedRound, RunAfterRunEveryEntryOnceAndTheRoundIsTheStoresFile) {
  Fixture f;
  for (int round = 0; round < 4; ++round) {
    std::set<uint64_t> drawn;
    for (int i = 0; i < 5; ++i) drawn.insert(f.Draw(All(5)));
    EXPECT_EQ(drawn.size(), 5u) << "round " << round;
  }
  EXPECT_EQ(f.Saved().size(), 5u);
  // Replaced whole, beside the store, with the store's mode and owner, under the lock.
  EXPECT_EQ(f.platform.access_taken_from.at(kSeen), kStore);
  EXPECT_TRUE(f.platform.round_locked.empty());
  EXPECT_TRUE(f.platform.messages.empty());
  EXPECT_EQ(f.platform.standard_error, "");
}

TEST(SavedRound, ReplacedOnlyUnderItsLock) {
  Fixture f;
  int replaced = 0;
  f.platform.before_replace = [&](const Replacement& replacement) {
    EXPECT_EQ(replacement.target, kSeen);
    EXPECT_EQ(f.platform.round_locked.count(kStore), 1u);
    ++replaced;
  };
  f.Draw(All(5));
  f.Draw(All(5));
  // Shows that the hook ran at all; its checks would say nothing if no file were replaced.
  EXPECT_EQ(replaced, 2);
}

// Whatever is wrong with the round's file, a draw is made and nothing is said.
TEST(SavedRound, AFileThatIsNoRoundStartsANewOne) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> spoil;
  };
  // Good keys do not rescue a bad file: when the read of {11, 22} breaks off, ReadSeenText returns
  // false before it hands over any key, so the draw starts from an empty round and saves just its
  // own key. The 50 lines are all valid, but their 850 bytes are more than a round of five entries
  // can take.
  const Case cases[] = {
      {"missing", [](FakePlatform&) {}},
      {"a line that is no key", [](FakePlatform& p) { p.files[kSeen] = "000000000000000b\nx\n"; }},
      {"a binary mess", [](FakePlatform& p) { p.files[kSeen] = std::string("\0\xff\x1a\r", 4); }},
      {"longer than any round of the store",
       [](FakePlatform& p) { p.files[kSeen] = FormatSeenKeys(std::vector<uint64_t>(50, 11)); }},
      {"unreadable", [](FakePlatform& p) { p.open_failures[kSeen] = result_code::kAccessDenied; }},
      {"a read that fails",
       [](FakePlatform& p) {
         p.files[kSeen] = FormatSeenKeys(std::vector<uint64_t>{11, 22});
         p.read_failures_after[kSeen] = 5;
       }},
      {"a directory", [](FakePlatform& p) { p.directories.insert(kSeen); }},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.spoil(f.platform);
    const uint64_t drawn = f.Draw(All(5));
    if (!f.platform.directories.count(kSeen)) {
      EXPECT_EQ(f.Saved(), std::vector<uint64_t>{drawn}) << c.name;
    }
    EXPECT_TRUE(f.platform.messages.empty()) << c.name;
    EXPECT_EQ(f.platform.standard_error, "") << c.name;
  }
}

// Reading needs no lock, so the saved {11, 22, 33} still guides the draw when saving fails. A lock
// held elsewhere is waited for, up to kRoundLockWait; one that cannot be had at all is given up
// without a pause.
TEST(SavedRound, WithoutTheLockOrAWritableFileTheDrawIsMadeAndNoRoundKept) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> spoil;
    int paused;
  };
  const Case cases[] = {
      {"held by another program",
       [](FakePlatform& p) { p.round_locks_held_elsewhere[kStore] = -1; }, kRoundLockWait},
      {"a lock file this user may not open",
       [](FakePlatform& p) { p.round_lock_failures[kStore] = result_code::kAccessDenied; }, 0},
      {"no locks on this file system",
       [](FakePlatform& p) { p.round_lock_failures[kStore] = result_code::kNotSupported; }, 0},
      {"a folder that takes no new file",
       [](FakePlatform& p) { p.create_failures[kSeen] = result_code::kAccessDenied; }, 0},
      {"a file that cannot be replaced",
       [](FakePlatform& p) { p.replace_failures[kSeen] = result_code::kAccessDenied; }, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.platform.files[kSeen] = FormatSeenKeys(std::vector<uint64_t>{11, 22, 33});
    c.spoil(f.platform);
    // The round that is there is still read: only the two unused entries can come.
    const uint64_t drawn = f.Draw(All(5));
    EXPECT_TRUE(drawn == 44 || drawn == 55) << c.name << ": " << drawn;
    EXPECT_EQ(f.platform.files.at(kSeen), FormatSeenKeys(std::vector<uint64_t>{11, 22, 33}))
        << c.name;
    EXPECT_EQ(f.platform.pauses, c.paused) << c.name;
    EXPECT_TRUE(f.platform.messages.empty()) << c.name;
    EXPECT_EQ(f.platform.standard_error, "") << c.name;
    for (const auto& [path, content] : f.platform.files) {
      EXPECT_TRUE(path == kStore || path == kSeen) << c.name << ": left " << path;
    }
  }
}

// Save removes leftovers before it opens its own new file, so one ordinary draw is enough to clear
// this one.
TEST(SavedRound, LeftoversOfKilledWritersGoUnderTheLock) {
  Fixture f;
  f.platform.files[kSeen + ".plumo-abc123"] = "0000";
  f.Draw(All(5));
  EXPECT_EQ(f.platform.files.count(kSeen + ".plumo-abc123"), 0u);
}

// The watcher's round: read again only once another program replaced the file.
TEST(SavedRound, AKeptRoundTakesInWhatAnotherProgramDrewMeanwhile) {
  Fixture f;
  SavedRound round(f.platform, kStore);
  const std::vector<uint64_t>& keys = f.catalog.keys;
  const KeyIndex index(keys);  // the watcher's, one a store
  uint32_t next = 0;
  auto draw = [&](uint32_t bound) { return next++ % bound; };
  std::set<uint64_t> drawn;
  // Draw leaves the round as it is; Commit writes the file and notes its identity beside the
  // marks, which is why the next Draw need not open it.
  for (int i = 0; i < 2; ++i) {
    const size_t given = round.Draw(index, All(5), draw);
    round.Commit(index, All(5), given);
    drawn.insert(keys[given]);
  }
  const size_t opened = f.platform.opened.size();
  // Unchanged: not read again.
  round.Draw(index, All(5), draw);
  EXPECT_EQ(f.platform.opened.size(), opened);
  // Another program draws two more.
  drawn.insert(f.Draw(All(5)));
  drawn.insert(f.Draw(All(5)));
  ASSERT_EQ(drawn.size(), 4u);
  const size_t last = round.Draw(index, All(5), draw);
  EXPECT_FALSE(drawn.count(keys[last]));
  round.Commit(index, All(5), last);
  EXPECT_EQ(f.Saved().size(), 5u);
}

// A round that cannot be saved still goes on while the program runs.
TEST(SavedRound, AKeptRoundThatCannotBeSavedGoesOnInMemory) {
  Fixture f;
  f.platform.create_failures[kSeen] = result_code::kAccessDenied;
  SavedRound round(f.platform, kStore);
  const std::vector<uint64_t>& keys = f.catalog.keys;
  uint32_t next = 0;
  auto draw = [&](uint32_t bound) { return next++ * 7 % bound; };
  std::set<uint64_t> drawn;
  for (int i = 0; i < 5; ++i) drawn.insert(keys[round.Next(keys, All(5), draw)]);
  EXPECT_EQ(drawn.size(), 5u);
  EXPECT_EQ(f.platform.files.count(kSeen), 0u);
}

// Distinct keys in rising order: 0x1000, 0x2eef, 0x4dde and so on. The last test spells out these
// three as text, so the formula cannot change alone.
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

// 3000 keys are more than kKeysAPiece, so that round is written as 2048 keys and then the rest. A
// key takes 17 bytes, 16 digits and a line end, so the full file for 300 entries has 5100.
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

// The round a file's text holds for a store of `entries` entries, as a program reads it.
std::vector<uint64_t> PlainRound(const std::string& text, size_t entries) {
  if (text.size() > LongestSeenText(entries)) return {};
  return ParseSeenKeys(text).value_or(std::vector<uint64_t>{});
}

// A watcher's draws over a store that changes, among other programs' draws, with the lock
// now and then held elsewhere and the file now and then not writable: each draw and each
// file written are those of the round held whole as keys, byte for byte.
TEST(SavedRound, AWatchersDrawsAndFilesAreThoseOfTheRoundHeldWhole) {
  std::mt19937 generator(4242);
  auto below = [&](size_t bound) { return static_cast<size_t>(generator() % bound); };
  for (int trial = 0; trial < 300; ++trial) {
    FakePlatform platform;
    platform.working_directory = "/w";
    platform.files[kStore] = "[Files]\r\n";
    SavedRound round(platform, kStore);
    // The round the watcher keeps where the file could not, as the file's text was then.
    std::optional<std::vector<uint64_t>> held;
    std::string held_beside;
    std::vector<uint64_t> keys;
    std::optional<KeyIndex> index;
    const bool large = trial % 10 == 0;  // rounds longer than a piece of the file
    auto file = [&] { return platform.files.count(kSeen) ? platform.files.at(kSeen) : ""; };
    auto other_program_draws = [&] {
      DrawOnce(platform, keys, static_cast<uint32_t>(generator()));
    };
    for (int step = 0; step < 12; ++step) {
      if (!index || below(4) == 0) {
        index.reset();
        keys.assign(large ? 3000 + below(2000) : 1 + below(8), 0);
        for (uint64_t& key : keys) key = 1 + below(large ? keys.size() * 2 : 10);
        // The new index is built in the place of the old one, so its address alone cannot tell the
        // watcher that the keys changed.
        index.emplace(keys);
      }
      if (below(5) == 0) other_program_draws();
      // The watcher gives up the round it holds once the file is replaced and goes by the file;
      // the model follows by comparing texts.
      if (held && file() != held_beside) held.reset();
      std::vector<size_t> passing;
      for (size_t i = 0; i < keys.size(); ++i) {
        if (below(3) != 0) passing.push_back(i);
      }
      if (passing.empty()) passing.push_back(below(keys.size()));
      const bool all = below(3) == 0;
      const PassingEntries drawn_from = all ? PassingEntries::All(keys.size()) : passing;
      const uint32_t pick = static_cast<uint32_t>(generator());
      const DrawBelowBound draw = [&](uint32_t bound) { return pick % bound; };
      const std::vector<uint64_t> was = held ? *held : PlainRound(file(), keys.size());
      const size_t want = DrawInRound(was, keys, drawn_from, draw).index;
      ASSERT_EQ(round.Draw(*index, drawn_from, draw), want) << trial << "/" << step;
      // 0 keeps the lock away and 1 keeps the file from being written, so the round stays with the
      // watcher; 2 changes the file under it; 3 to 5 leave the commit undisturbed.
      const int spoil = static_cast<int>(below(6));
      if (spoil == 0) platform.round_locks_held_elsewhere[kStore] = -1;
      if (spoil == 1) platform.create_failures[kSeen] = result_code::kAccessDenied;
      // Another program goes on with the round between the draw and its record.
      if (spoil == 2) other_program_draws();
      if (spoil == 2 && held && file() != held_beside) held.reset();
      const std::string before = file();
      // Worked out again after the other program's draw: Commit records the index on the round as
      // it is now, where that key may have been given meanwhile.
      const std::vector<uint64_t> base = held ? *held : PlainRound(before, keys.size());
      const std::vector<uint64_t> recorded = RecordInRound(base, keys, drawn_from, want);
      round.Commit(*index, drawn_from, want);
      platform.round_locks_held_elsewhere.clear();
      platform.create_failures.clear();
      // What could not be saved lives on in `held`, with the unchanged text noted beside it; after
      // a save the file holds the round again.
      if (spoil <= 1) {
        ASSERT_EQ(file(), before) << trial << "/" << step;
        held = recorded;
        held_beside = before;
      } else {
        ASSERT_EQ(file(), FormatSeenKeys(recorded)) << trial << "/" << step;
        held.reset();
      }
    }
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
  // Pick 0 tells the two outcomes apart. If the round is read, indexes 0 to 2 are used and 3 is
  // the only one left; if a new one starts, all four can come and the first is taken. The last
  // file is 51 bytes over the limit: three good keys, then LongestSeenText(4) newlines.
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
