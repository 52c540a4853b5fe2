/*
 * Tests the reading of entries in windows, by search and by tag, and the lookup of the entry that
 * holds a line. A small store with known answers covers the rules of matching. Large generated
 * stores then check the search that skips over lines against a plain listing filtered line by
 * line, so the two ways of reading must agree. Stores that cannot be read must give the same
 * failure whichever way is taken.
 */
#include "edits/entry_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "edits/line_search.h"
#include "platform/fake_platform.h"

namespace plumo {
namespace {

const std::string kPath = "/home/user/Plumo.ini";

struct PageCase {
  std::string name;
  int64_t first, count;
  std::string search, tag;
  // All entries that match, also those outside the window; `numbers` has only the ones listed.
  int64_t matches;
  std::vector<int64_t> numbers;
};

TEST(EntryPage, WindowsOnTheEntriesThatMatch) {
  FakePlatform platform;
  // Sigs 3 leaves entry 4 undrawn; the tail is in no entry.
  platform.files[kPath] =
      "[Files]\r\nSigs=3\r\n[Body]\r\n;\r\nApple\r\n; #red #Fruit\r\n;\r\npear\r\nAPPLE "
      "pie\r\n; #fruit\r\nfig\r\n; a note, no tags\r\n"
      "apple tail\r\n";
  // `first` counts matches, not entries: for "aPpLe" the matches are entries 1 and 3, so first 1
  // lists entry 3. "apple" gives 2 and not 3, because the tail's "apple tail" is closed by no
  // separator.
  const PageCase cases[] = {
      {"all", 0, 10, "", "", 4, {1, 2, 3, 4}},
      {"a window", 1, 2, "", "", 4, {2, 3}},
      {"past the end", 8, 2, "", "", 4, {}},
      {"a search, either case", 0, 10, "apple", "", 2, {1, 3}},
      {"a window on a search", 1, 1, "aPpLe", "", 2, {3}},
      {"no match", 0, 10, "kiwi", "", 0, {}},
      {"a tag, either case", 0, 10, "", "FRUIT", 2, {1, 3}},
      {"a window on a tag", 1, 5, "", "fruit", 2, {3}},
      {"a tag and a search", 0, 10, "pie", "fruit", 1, {3}},
      {"a tag no entry carries", 0, 10, "", "blue", 0, {}},
  };
  for (const PageCase& c : cases) {
    EntryPage page;
    // The result holds a failure or nothing, so false means that the page was read.
    ASSERT_FALSE(ReadEntryPage(platform, kPath, c.first, c.count, c.search, c.tag, &page))
        << c.name;
    EXPECT_EQ(page.matches, c.matches) << c.name;
    EXPECT_EQ(page.entries, 4) << c.name;
    std::vector<int64_t> numbers;
    for (const ListedEntry& entry : page.listed) numbers.push_back(entry.number);
    EXPECT_EQ(numbers, c.numbers) << c.name;
  }
  EntryPage page;
  ASSERT_FALSE(ReadEntryPage(platform, kPath, 0, 10, "", "", &page));
  EXPECT_EQ(page.listed[2].lines, (std::vector<std::string>{"pear", "APPLE pie"}));
  EXPECT_TRUE(page.listed[1].lines.empty());
  EXPECT_FALSE(page.listed[2].never_drawn);
  EXPECT_TRUE(page.listed[3].never_drawn);
  EXPECT_EQ(page.listed[0].tags, (std::vector<std::string>{"red", "Fruit"}));
  EXPECT_TRUE(page.listed[1].tags.empty());
  EXPECT_TRUE(page.listed[3].tags.empty());  // its separator's text is a note
}

// A store of many entries of a few words, in the line ends given, larger than a read.
std::string GeneratedStore(std::mt19937& random, const std::string& end) {
  // A line's first word comes from the first eight, so it never begins with the bare LF. It can
  // begin with ";", which makes it a separator, so the number of entries is not fixed at 4000 and
  // the test compares with a listing instead of a known count.
  const std::string words[] = {"ab", "AB", "x", ";", "#t", "\xc3\xa9", " ", "b", "a", "\n"};
  std::string store = "[Files]" + end + "Sigs=5" + end + "[Body]" + end + "x" + end + ";" + end;
  for (int entry = 0; entry < 4000; ++entry) {
    // One to three lines: a remainder of 2 runs the loop for 2, 1 and 0.
    for (int line = random() % 3; line >= 0; --line) {
      std::string text = words[random() % 8];
      for (int word = random() % 6; word > 0; --word) text += words[random() % 10];
      store += text + end;
    }
    store += random() % 4 ? ";" + end : "; #t" + end;
  }
  return store + "ab tail" + end;
}

TEST(EntryPage, ASearchFindsTheEntriesWhoseLinesHoldIt) {
  // A fixed seed gives the same stores on each run. The generator is shared by reference, so each
  // round still gets a different store.
  std::mt19937 random(7);
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    // Pieces of 7 bytes split lines, line ends and searched words between reads; SIZE_MAX sets no
    // such limit.
    for (size_t piece : {size_t{7}, SIZE_MAX}) {
      FakePlatform platform;
      platform.read_piece_size = piece;
      std::string store = GeneratedStore(random, end);
      if (piece == 7) store.insert(store.size() / 2, "\x1A");  // the text ends there
      platform.files[kPath] = store;
      EntryPage all;
      // Without a search or a tag this goes through the store's map, not through the skipping
      // search under test, and the count is large enough to list every entry.
      ASSERT_FALSE(ReadEntryPage(platform, kPath, 0, INT32_MAX, "", "", &all));
      // "ab tail" stands only behind the last separator, so it must match nothing. "t" and ";"
      // also occur in separators, which are not searched.
      for (const std::string search : {"ab", "b a", "\xc3\xa9", "t", "ab tail", ";"}) {
        SCOPED_TRACE(testing::Message() << "search " << search << ", end " << end.size());
        std::vector<const ListedEntry*> holding;
        const LineSearch line_search(search);
        for (const ListedEntry& entry : all.listed) {
          if (std::any_of(entry.lines.begin(), entry.lines.end(),
                          [&](const std::string& line) { return line_search.Holds(line); })) {
            holding.push_back(&entry);
          }
        }
        for (int64_t first : {0, 3}) {
          EntryPage page;
          ASSERT_FALSE(ReadEntryPage(platform, kPath, first, 20, search, "", &page));
          EXPECT_EQ(page.entries, all.entries);
          EXPECT_EQ(page.matches, static_cast<int64_t>(holding.size()));
          // The inner minimum keeps the unsigned subtraction from wrapping when there are fewer
          // matches than `first`: with none and first 3 it gives 0 - 0.
          ASSERT_EQ(page.listed.size(),
                    std::min<size_t>(20, holding.size() - std::min<size_t>(first, holding.size())));
          for (size_t i = 0; i < page.listed.size(); ++i) {
            const ListedEntry& expected = *holding[first + i];
            EXPECT_EQ(page.listed[i].number, expected.number);
            EXPECT_EQ(page.listed[i].lines, expected.lines);
            EXPECT_EQ(page.listed[i].tags, expected.tags);
            EXPECT_EQ(page.listed[i].never_drawn, expected.never_drawn);
            EXPECT_EQ(page.listed[i].cut, expected.cut);
          }
        }
      }
    }
  }
}

TEST(EntryPage, AStoreWithoutBodyOrFileIsAFailure) {
  FakePlatform platform;
  // A search and a tag read the store without its map first: they fail as the list does.
  EntryPage page;
  // The plain listing's two failures are the measure for the four pairs of search and tag below,
  // which between them take each way of reading.
  const std::optional<EditFailure> missing = ReadEntryPage(platform, kPath, 0, 10, "", "", &page);
  platform.files[kPath] = "[Files]\nSigs=1\n;\nx\n; #red\n";
  const std::optional<EditFailure> no_body = ReadEntryPage(platform, kPath, 0, 10, "", "", &page);
  ASSERT_TRUE(missing && no_body);
  for (std::string_view search : {"", "x"}) {
    for (std::string_view tag : {"", "red"}) {
      platform.files.erase(kPath);
      std::optional<EditFailure> failure =
          ReadEntryPage(platform, kPath, 0, 10, search, tag, &page);
      // No failure at all becomes an empty text, which then differs from the expected message.
      EXPECT_EQ(failure ? failure->text : "", missing->text) << search << tag;
      platform.files[kPath] = "[Files]\nSigs=1\n;\nx\n; #red\n";
      failure = ReadEntryPage(platform, kPath, 0, 10, search, tag, &page);
      EXPECT_EQ(failure ? failure->text : "", no_body->text) << search << tag;
    }
  }
}

TEST(EntryPage, LinesAreFoundInTheirEntries) {
  FakePlatform platform;
  // Lines: 1 [Files], 2 Sigs, 3 [Body], 4 ;, 5 a, 6 ;, 7 b, 8 c, 9 ;, 10 tail.
  platform.files[kPath] = "[Files]\nSigs=2\n[Body]\n;\na\n;\nb\nc\n;\ntail\n";
  std::vector<int64_t> entries;
  ASSERT_FALSE(EntriesOfLines(platform, kPath, {8, 2, 5, 6, 10, 4, 99}, &entries));
  EXPECT_EQ(entries, (std::vector<int64_t>{2, 0, 1, 1, 0, 0, 0}));
  EXPECT_TRUE(EntriesOfLines(platform, "/nowhere", {1}, &entries));
}

}  // namespace
}  // namespace plumo
