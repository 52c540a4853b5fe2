/*
 * Runs the catalog over small stores held by a fake platform. The first test holds its keys
 * against those DrawableEntryKeys gives for the same text, and the second checks which entries a
 * filter takes and what it gives up when none passes.
 */
#include "signature/entry_catalog.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "signature/entry_keys.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

class EntryCatalogTest : public ::testing::Test {
 protected:
  std::optional<EntryCatalog> Catalog(const std::string& store, int32_t sigs = -1) {
    TextReader reader = Open(store);
    return ReadEntryCatalog(reader, sigs);
  }
  std::optional<std::vector<uint64_t>> Keys(const std::string& store, int32_t sigs) {
    TextReader reader = Open(store);
    return DrawableEntryKeys(reader, sigs);
  }

 private:
  // The reader is handed a pointer to result_, a member of the fixture, so that it still points to
  // a live object after this function returns.
  TextReader Open(const std::string& store) {
    platform_.files["Plumo.ini"] = store;
    int code = 0;
    return TextReader(platform_.OpenForReading("Plumo.ini", &code), &result_);
  }
  FakePlatform platform_;
  PendingResult result_;
};

// The ";" added after the header lines ends the header and is not counted in it: a store made with
// {"head"} has a header total of 1.
std::string Store(std::initializer_list<std::string_view> header,
                  std::initializer_list<std::string_view> body) {
  return Lines({"[Header]"}) + Lines(header) + Lines({";", "[Body]"}) + Lines(body);
}

TEST_F(EntryCatalogTest, HoldsTheEntriesARunDrawsWithTheirKeysTagsAndLines) {
  struct Case {
    const char* name;
    std::string store;
    int32_t sigs;
  };
  // The first store has four separators and so three closed entries. The second also closes three,
  // but Sigs 2 leaves two. The last three close none, so each falls back to the single entry 1.
  const Case cases[] = {
      {"tagged and untagged",
       Store({"head"}, {";", "one", ";----", "two a", "two b", "; #work", "three", ";"}), -1},
      {"Sigs within the body", Store({"head"}, {";", "one", ";", "two", ";", "three", ";"}), 2},
      {"an unclosed body", Store({"head"}, {";", "only", "more"}), -1},
      {"no separator at all", Store({"head"}, {"text"}), -1},
      {"an empty body", Store({"head"}, {}), -1},
  };
  for (const Case& c : cases) {
    auto catalog = Catalog(c.store, c.sigs);
    auto keys = Keys(c.store, c.sigs);
    ASSERT_TRUE(catalog && keys) << c.name;
    ASSERT_EQ(catalog->keys.size(), keys->size()) << c.name;
    ASSERT_EQ(catalog->entries.size(), keys->size()) << c.name;
    for (size_t i = 0; i < keys->size(); ++i) EXPECT_EQ(catalog->keys[i], (*keys)[i]) << c.name;
  }
  auto catalog = Catalog(cases[0].store);
  ASSERT_EQ(catalog->entries.size(), 3u);
  EXPECT_EQ(catalog->entries[1].lines, 2);
  EXPECT_TRUE(catalog->TagsOf(catalog->entries[0]).empty()) << ";---- carries no tags";
  // Tags come from the separator below an entry, so "; #work" marks the entry of "two a" and "two
  // b", not "three".
  EXPECT_EQ(catalog->TagsOf(catalog->entries[1]), std::vector<std::string>{"work"});
  EXPECT_EQ(catalog->header.total(), 1);
  EXPECT_FALSE(Catalog(cases[2].store)->closed);
  // Without a "[Body]" line there is no catalog at all, unlike the empty body above, which still
  // gives one entry.
  EXPECT_FALSE(Catalog(Lines({"[Header]", "head", ";"})));
}

TEST_F(EntryCatalogTest, AFilterThatNothingPassesKeepsOnlyItsExclusions) {
  // One header line, "Jo", stands below the dashes and adds 1 to each entry's count. Entry 0
  // counts 2 and has the tag work, entry 1 counts 4 and has off, and entry 2 counts 2 with no
  // tags. So lines<=3 takes 0 and 2.
  const std::string store =
      Store({"-- ", "Jo"}, {";", "short", "; #work", "a", "b", "c", "; #off", "x", ";"});
  auto catalog = Catalog(store);
  ASSERT_TRUE(catalog);
  auto filter = [](std::initializer_list<const char*> words) {
    EntryFilter filter;
    for (const char* word : words) AddFilterWord(word, &filter);
    return filter;
  };
  struct Case {
    const char* name;
    EntryFilter filter;
    std::vector<size_t> passing;
    bool relaxed;
  };
  const Case cases[] = {
      {"no filter", filter({}), {0, 1, 2}, false},
      {"a tag", filter({"#work"}), {0}, false},
      {"lines below the dashes", filter({"lines<=3"}), {0, 2}, false},
      {"an exclusion", filter({"-#off"}), {0, 2}, false},
      {"nothing passes: required dropped", filter({"#home", "-#off"}), {0, 2}, true},
      {"nothing passes: the line limit dropped",
       filter({"-#off", "-#work", "lines<=1"}),
       {2},
       true},
  };
  for (const Case& c : cases) {
    FilteredEntries got = FilterEntries(*catalog, c.filter, false);
    EXPECT_EQ(got.passing, c.passing) << c.name;
    EXPECT_EQ(got.relaxed, c.relaxed) << c.name;
  }
  // Each of the two entries carries an excluded tag, so dropping "#home" still leaves nothing to
  // draw.
  auto tagged = Catalog(Store({"head"}, {";", "a", "; #work", "b", "; #off"}));
  FilteredEntries none = FilterEntries(*tagged, filter({"#home", "-#off", "-#work"}), false);
  EXPECT_TRUE(none.passing.empty()) << "an exclusion is never dropped";
  FilteredEntries relaxed = FilterEntries(*catalog, filter({"#home", "lines<=1", "-#off"}), false);
  EXPECT_EQ(FilterText(relaxed.dropped), "#home lines<=1");
}

}  // namespace
}  // namespace plumo
