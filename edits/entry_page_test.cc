#include "edits/entry_page.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"

namespace plumo {
namespace {

const std::string kPath = "/home/user/Plumo.ini";

struct PageCase {
  std::string name;
  int64_t first, count;
  std::string search, tag;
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

TEST(EntryPage, AStoreWithoutBodyOrFileIsAFailure) {
  FakePlatform platform;
  // A search and a tag read the store without its map first: they fail as the list does.
  EntryPage page;
  const std::optional<EditFailure> missing = ReadEntryPage(platform, kPath, 0, 10, "", "", &page);
  platform.files[kPath] = "[Files]\nSigs=1\n;\nx\n; #red\n";
  const std::optional<EditFailure> no_body = ReadEntryPage(platform, kPath, 0, 10, "", "", &page);
  ASSERT_TRUE(missing && no_body);
  for (std::string_view search : {"", "x"}) {
    for (std::string_view tag : {"", "red"}) {
      platform.files.erase(kPath);
      std::optional<EditFailure> failure =
          ReadEntryPage(platform, kPath, 0, 10, search, tag, &page);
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
