/*
 * Makes indexes on a fake platform, either through RebuildEntryIndex or by encoding their bytes
 * directly, and checks which of them open and what places they give. SeparatorsOf works out the
 * expected places from the store's text alone, apart from the code under test. Opened takes the
 * store's identity at the moment of the call, so the store has to be in place first. An index is
 * refused at two points: a bad file does not open, while a bad place shows only when it is asked
 * for.
 */
#include "signature/entry_index.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "signature/entry_index_rebuild.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

// With two-byte line ends the body starts at 44 and its separator lines at 44, 52 and 63, of 66
// bytes in all. The ';' under [Header] must not be counted, and ";tag" must be.
const std::string kStore =
    Lines({"[Files]", "Sigs=2", "[Header]", "head", ";", "[Body]", ";", "one", ";tag", "two", ";"});

// Where each line that begins with ';' after "[Body]" starts in `store`.
std::vector<uint64_t> SeparatorsOf(const std::string& store) {
  std::vector<uint64_t> starts;
  const size_t body = store.find("[Body]");
  // `store` must end in a line feed: the last step then lands on its size and ends the loop,
  // whereas a failed find would wrap npos + 1 to 0 and start over.
  for (size_t at = store.find('\n', body) + 1; at < store.size(); at = store.find('\n', at) + 1) {
    if (store[at] == ';') starts.push_back(at);
  }
  return starts;
}

std::optional<EntryIndex> Opened(FakePlatform& platform) {
  return OpenEntryIndex(platform, "Plumo.ini", *platform.IdentityOf("Plumo.ini"));
}

TEST(EntryIndex, RebuiltIndexTellsWhereEachSeparatorLineStarts) {
  FakePlatform platform;
  platform.files["Plumo.ini"] = kStore;
  ASSERT_TRUE(RebuildEntryIndex(platform, "Plumo.ini", 0));
  std::optional<EntryIndex> index = Opened(platform);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->body(), kStore.find("[Body]") + 8);
  const std::vector<uint64_t> expected = SeparatorsOf(kStore);
  ASSERT_EQ(index->separators(), 3);
  for (int64_t n = 1; n <= 3; ++n) EXPECT_EQ(index->SeparatorStart(n), expected[n - 1]);
  EXPECT_TRUE(index->trusted());
  EXPECT_EQ(index->SeparatorStart(4), std::nullopt);
}

TEST(EntryIndex, SmallStoreOneWithoutBodyOrADirectoryAtItsNameGetsNone) {
  FakePlatform platform;
  platform.files["Plumo.ini"] = kStore;
  // One byte above the store's size is the least bound that refuses it; a store of exactly
  // `smallest` bytes gets its index.
  EXPECT_FALSE(RebuildEntryIndex(platform, "Plumo.ini", kStore.size() + 1));
  platform.files["Plumo.ini"] = Lines({"[Files]", "Sigs=2"});
  EXPECT_FALSE(RebuildEntryIndex(platform, "Plumo.ini", 0));
  EXPECT_EQ(platform.files.count("Plumo.ini.idx"), 0u);
  platform.files["Plumo.ini"] = kStore;
  platform.directories.insert("Plumo.ini.idx");
  EXPECT_FALSE(RebuildEntryIndex(platform, "Plumo.ini", 0));
  EXPECT_EQ(platform.files.count("Plumo.ini.idx"), 0u);
}

TEST(EntryIndex, IndexThatDoesNotHoldForTheStoreIsNotRead) {
  FakePlatform platform;
  platform.files["Plumo.ini"] = kStore;
  const FileIdentity store = *platform.IdentityOf("Plumo.ini");
  const std::string good =
      EncodeEntryIndex({store, kStore.find("[Body]") + 8, SeparatorsOf(kStore)});
  FileIdentity other = store;
  // The size stays the same, so only the time tells the two states apart.
  other.modified += 1;
  std::string changed_header = good;
  // One flipped bit keeps the length, so the file's size cannot be what refuses it.
  changed_header[20] ^= 1;
  struct Case {
    const char* what;
    std::string index;
  } cases[] = {
      {"empty", ""},
      {"cut in its header", good.substr(0, 30)},
      {"cut inside a place", good.substr(0, good.size() - 4)},
      {"one byte more", good + "x"},
      {"a changed header", changed_header},
      {"another mark", "X" + good.substr(1)},
      {"another state of the store",
       EncodeEntryIndex({other, kStore.find("[Body]") + 8, SeparatorsOf(kStore)})},
      {"a body past the store's end", EncodeEntryIndex({store, kStore.size() + 1, {}})},
      {"more places than the store has bytes",
       EncodeEntryIndex({store, 0, std::vector<uint64_t>(kStore.size() + 1, 0)})},
  };
  for (const Case& c : cases) {
    platform.files["Plumo.ini.idx"] = c.index;
    EXPECT_FALSE(Opened(platform)) << c.what;
  }
  platform.files["Plumo.ini.idx"] = good;
  EXPECT_TRUE(Opened(platform));
}

TEST(EntryIndex, PlaceOutsideTheBodyIsDistrusted) {
  FakePlatform platform;
  platform.files["Plumo.ini"] = kStore;
  const FileIdentity store = *platform.IdentityOf("Plumo.ini");
  const uint64_t body = kStore.find("[Body]") + 8;
  // The byte just before the body, the first one past the store, and the largest number, which
  // would wrap if anything were added to it.
  for (uint64_t place : {body - 1, uint64_t{kStore.size()}, UINT64_MAX}) {
    platform.files["Plumo.ini.idx"] = EncodeEntryIndex({store, body, {place}});
    std::optional<EntryIndex> index = Opened(platform);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->SeparatorStart(1), std::nullopt) << place;
    EXPECT_FALSE(index->trusted());
  }
}

}  // namespace
}  // namespace plumo
