#include "store/store_map.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

struct Mapped {
  FakePlatform platform;
  PendingResult result;
  std::unique_ptr<TextReader> reader;
  StoreMap map;
  explicit Mapped(const std::string& store, size_t piece = SIZE_MAX) {
    platform.files["s"] = store;
    platform.read_piece_size = piece;
    int code = 0;
    reader = std::make_unique<TextReader>(platform.OpenForReading("s", &code), &result);
    map = MapStore(*reader);
  }
};

const std::string kHead = Lines({"[Files]", "Sigs=2", "[Header]", "h", ";", "", "[Body]"});

TEST(StoreMap, FindsTheSectionsAndTheEntriesAsPlumoCountsThem) {
  const std::string store = kHead + Lines({"ignored", ";", "one", ";", "", ";", "tail"});
  for (size_t piece : {size_t{1}, size_t{3}, SIZE_MAX}) {
    Mapped m(store, piece);
    EXPECT_TRUE(m.map.has_header);
    EXPECT_EQ(m.map.header_line, kHead.find("[Header]"));
    EXPECT_EQ(m.map.header_block, kHead.find("h\r\n"));
    EXPECT_EQ(m.map.header_close, kHead.find(";"));
    EXPECT_EQ(m.map.body_line_end, kHead.size());
    EXPECT_EQ(m.map.separators, 3);
    EXPECT_EQ(m.map.closed_entries(), 2);
    EXPECT_EQ(m.map.first_separator_end, store.find("one"));
    EXPECT_EQ(m.map.last_separator_end, store.find("tail"));
    EXPECT_EQ(m.map.text_end, store.size());
    EXPECT_TRUE(m.map.has_unclosed_tail());
    auto second = FindEntry(*m.reader, m.map, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->begin, store.find("one") + 8);
    EXPECT_EQ(store.substr(second->begin, second->separator - second->begin), "\r\n");
    EXPECT_EQ(second->separator_end, m.map.last_separator_end);
    EXPECT_FALSE(FindEntry(*m.reader, m.map, 3));
    EXPECT_FALSE(FindEntry(*m.reader, m.map, 0));
  }
}

TEST(StoreMap, HeaderLinesAreNeverScannedForBodyAndTextEndsAtEndOfTextByte) {
  Mapped m(Lines({"[Header]", "[Body] in the header", ";", "[Body]", ";", "a", ";"}) + "\x1A" +
           Lines({"b", ";"}));
  EXPECT_TRUE(m.map.has_body);
  EXPECT_EQ(m.map.closed_entries(), 1);
  EXPECT_EQ(m.map.text_end, m.map.last_separator_end);
  EXPECT_FALSE(m.map.has_unclosed_tail());
}

TEST(StoreMap, WalkGivesEveryLineItsRole) {
  Mapped m(Lines({"[Files]", "[Header]", "h", ";", "[Body]", "x", ";", "e", ";", "t"}));
  std::vector<std::pair<LineRole, int64_t>> roles;
  WalkStore(*m.reader, m.map, 81, [&](const StoreLine& line) {
    roles.push_back({line.role, line.entry});
    return true;
  });
  using R = LineRole;
  EXPECT_EQ(roles, (std::vector<std::pair<LineRole, int64_t>>{{R::kOther, 0},
                                                              {R::kHeaderSection, 0},
                                                              {R::kHeader, 0},
                                                              {R::kHeaderClose, 0},
                                                              {R::kBodySection, 0},
                                                              {R::kBeforeEntries, 0},
                                                              {R::kSeparator, 0},
                                                              {R::kEntry, 1},
                                                              {R::kSeparator, 1},
                                                              {R::kTail, 2}}));
}

TEST(StoreMap, StoreWithoutBody) {
  Mapped m(Lines({"[Header]", "h", "[Body]", "never closed"}));
  EXPECT_TRUE(m.map.has_header);
  EXPECT_FALSE(m.map.header_close);
  EXPECT_FALSE(m.map.has_body);
  EXPECT_EQ(m.map.closed_entries(), 0);
}

}  // namespace
}  // namespace plumo
