/*
 * Runs small stores through DrawableEntryKeys and compares the keys: how many there are, which are
 * equal, and a few exact values. Keys opens a store on a fake platform of its own for each call,
 * so no state passes between calls, and Body puts the same opening before each body. One test
 * feeds EntryKey directly instead, because it needs many texts and no reader.
 */
#include "signature/entry_keys.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/fake_platform.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

std::optional<std::vector<uint64_t>> Keys(const std::string& store, int32_t sigs) {
  FakePlatform platform;
  platform.files["Plumo.ini"] = store;
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("Plumo.ini", &code), &result);
  return DrawableEntryKeys(reader, sigs);
}

// The ';' before [Body] must open no entry: keys are gathered only once the scan has passed that
// line.
std::string Body(std::initializer_list<std::string_view> lines) {
  return Lines({"[Header]", "head", ";", "[Body]"}) + Lines(lines);
}

TEST(EntryKeys, OneKeyForEachEntryARunCouldDraw) {
  struct Case {
    const char* name;
    std::string store;
    int32_t sigs;
    size_t count;
  };
  const std::string three = Body({"before", ";", "one", ";", "two a", "two b", ";", "three", ";"});
  // "before" stands ahead of the first separator and so belongs to no entry; the separators after
  // it close three. A `sigs` of -1 stands for a store without Sigs. The last two cases close
  // nothing and still give one key, of the text up to the end or, with no separator at all, 0.
  const Case cases[] = {
      {"every closed entry without Sigs", three, -1, 3},
      {"Sigs within the body", three, 2, 2},
      {"Sigs past the closed entries", three, 7, 3},
      {"Sigs=0 gives entry 1", three, 0, 1},
      {"an unclosed last entry is not drawn", Body({";", "one", ";", "two"}), -1, 1},
      {"a body that closes none gives entry 1", Body({";", "only"}), -1, 1},
      {"an empty body", Body({}), -1, 1},
  };
  for (const Case& c : cases) {
    std::optional<std::vector<uint64_t>> keys = Keys(c.store, c.sigs);
    ASSERT_TRUE(keys) << c.name;
    EXPECT_EQ(keys->size(), c.count) << c.name;
  }
}

TEST(EntryKeys, KeysFollowTheTextNotThePlace) {
  auto keys = Keys(Body({";", "one", ";", "two", ";", "one", ";"}), -1);
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 3u);
  EXPECT_EQ((*keys)[0], (*keys)[2]);
  EXPECT_NE((*keys)[0], (*keys)[1]);
  auto shifted = Keys(Body({";", "two", ";", "one", ";"}), -1);
  ASSERT_TRUE(shifted);
  EXPECT_EQ((*shifted)[0], (*keys)[1]);
  // The same three letters as "one", but each line is hashed and folded in by itself, so the break
  // changes the key.
  auto two_lines = Keys(Body({";", "on", "e", ";"}), -1);
  EXPECT_NE((*two_lines)[0], (*keys)[0]) << "line breaks are part of the text";
}

TEST(EntryKeys, KeysFollowTheTextAsAPassCopiesIt) {
  // 81 is the longest line kept whole: the 88 characters of the third entry are cut to the
  // second's text, while 80 characters make another text.
  const std::string long_line(81, 'x');
  const std::string store = Body({";", "one", ";", long_line, ";", long_line + "dropped", ";"});
  auto keys = Keys(store, -1);
  ASSERT_TRUE(keys);
  EXPECT_EQ((*keys)[1], (*keys)[2]) << "a line is cut at 81 characters";
  EXPECT_EQ(Keys(WithLineFeeds(store), -1), keys) << "line ends are no part of the text";
  EXPECT_NE((*Keys(Body({";", std::string(80, 'x'), ";"}), -1))[0], (*keys)[1]);
  EXPECT_NE((*Keys(Body({";", "one", "", ";"}), -1))[0], (*keys)[0]) << "an empty line counts";
}

// A saved round's keys mean the same on every system: these are pinned (and were worked
// out apart from this code).
TEST(EntryKeys, AreTheSameOnEverySystem) {
  // The lines take different ways through the hash: "one" is read byte by byte, the empty line has
  // no bytes to read, and the 44-byte line takes two steps of 16 before its last 12 bytes, read as
  // two overlapping words. A change in the mixing would leave saved keys matching nothing.
  auto keys = Keys(Body({";", "one", ";", "", ";", "Signature entry, a first line of some length",
                         "and a second", ";"}),
                   -1);
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, (std::vector<uint64_t>{0xfad4a8bafb510d6full, 0x7bf098146b500337ull,
                                          0xe97e3fb06b9f36c4ull}));
}

// Every line of 0 to 40 bytes (each way the last step takes them), with each of its bytes
// changed in turn, and cut in two at each place: no two texts share a key.
TEST(EntryKeys, DifferentTextsGetDifferentKeys) {
  std::set<uint64_t> keys;
  size_t texts = 0;
  auto add = [&](std::initializer_list<std::string_view> lines) {
    EntryKey key;
    for (std::string_view line : lines) key.AddLine(line);
    keys.insert(key.value());
    ++texts;
  };
  // An entry without lines must differ from one with a single empty line, which the first turn of
  // the loop adds.
  add({});
  for (size_t size = 0; size <= 40; ++size) {
    std::string line;
    for (size_t i = 0; i < size; ++i) line += static_cast<char>('a' + i % 26);
    add({line});
    add({line, line});
    for (size_t at = 0; at < size; ++at) {
      // A zero byte must not pass for a missing one, nor a byte with its high bit set spill into
      // its neighbours.
      for (char other : {'A', '\0', '\xff'}) {
        std::string changed = line;
        changed[at] = other;
        add({changed});
      }
      add({std::string_view(line).substr(0, at), std::string_view(line).substr(at)});
    }
  }
  // Each text is added once, 3363 in all, so a smaller set means that two of them share a key.
  EXPECT_EQ(keys.size(), texts);
}

TEST(EntryKeys, NoBodyGivesNothing) {
  EXPECT_EQ(Keys(Lines({"[Header]", "head", ";"}), -1), std::nullopt);
}

}  // namespace
}  // namespace plumo
