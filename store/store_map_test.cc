/*
 * Checks store maps, entry lookup and line walks on stores held in a fake platform. Each test
 * builds a store from text lines and maps it through a shared fixture; offsets are compared with
 * positions found in the text itself, and walks as lists of what the visitor was given. Some tests
 * repeat a store with tiny read pieces, so that line ends and prefixes fall across reads, and
 * expect the same results.
 */
#include "store/store_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "platform/fake_platform.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

// The reader works on the platform's file and is given a pointer to `result`, so both are declared
// before it and outlive it: members are destroyed in reverse order. It is built in the
// constructor's body because the file and the piece size must be in place before the file is
// opened.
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

// With two bytes for each line end, "[Header]" starts at 17, "h" at 27, its separator at 30 and
// "[Body]" at 35; the head is 43 bytes long. The empty line stands outside the block, since the
// separator has closed it.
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
    // Past "one" with its line end (5 bytes) and the separator line (3). Entry 2 is a single empty
    // line, which is still an entry.
    EXPECT_EQ(second->begin, store.find("one") + 8);
    EXPECT_EQ(store.substr(second->begin, second->separator - second->begin), "\r\n");
    EXPECT_EQ(second->separator_end, m.map.last_separator_end);
    // Three separators close two entries; the tail is not entry 3.
    EXPECT_FALSE(FindEntry(*m.reader, m.map, 3));
    EXPECT_FALSE(FindEntry(*m.reader, m.map, 0));
  }
}

// Were the header's "[Body]" taken, the "[Body]" line after it would lie in an entry and the count
// would be 2. The 0x1A byte hides the last two lines, whose separator would otherwise close
// another entry.
TEST(StoreMap, HeaderLinesAreNeverScannedForBodyAndTextEndsAtEndOfTextByte) {
  Mapped m(Lines({"[Header]", "[Body] in the header", ";", "[Body]", ";", "a", ";"}) + "\x1A" +
           Lines({"b", ";"}));
  EXPECT_TRUE(m.map.has_body);
  EXPECT_EQ(m.map.closed_entries(), 1);
  EXPECT_EQ(m.map.text_end, m.map.last_separator_end);
  EXPECT_FALSE(m.map.has_unclosed_tail());
}

TEST(StoreMap, NotesTheFirstAndTheLastSeparator) {
  std::string long_body;
  // At 13 bytes a round this makes 260000 bytes, and each round adds one separator to the opening
  // one: 20001.
  for (int i = 0; i < 20000; ++i) long_body += Lines({"an entry", ";"});
  // A line ";;" counts as a separator, since its start decides. `after_first` may include the 0x1A
  // byte because it is compared with the raw store, while `after_last` ends where the text ends.
  struct Case {
    std::string body;
    int64_t separators;
    std::string after_first;  // what follows the first separator line, "" for the end
    std::string after_last;   // from the last separator line to the end of the text
  } cases[] = {
      {"", 0, "", ""},
      {Lines({"x"}), 0, "", ""},
      {Lines({";"}), 1, "", ""},
      {Lines({";", "a"}), 1, "a\r\n", "a\r\n"},
      {Lines({"x", ";", "a", ";;", "b", ";", "c"}), 3, "a\r\n;;", "c\r\n"},
      {Lines({";", "a", ";"}) + "\x1A" + Lines({"b", ";"}), 2, "a\r\n;\r\n\x1A", ""},
      {Lines({";"}) + long_body + Lines({"tail"}), 20001, long_body, "tail\r\n"},
  };
  for (const Case& c : cases) {
    for (LineEnds ends : {LineEnds::kCrLf, LineEnds::kLf}) {
      for (size_t piece : {size_t{1}, size_t{3}, SIZE_MAX}) {
        const std::string store =
            ends == LineEnds::kLf ? WithLineFeeds(kHead + c.body) : kHead + c.body;
        const std::string after_first =
            ends == LineEnds::kLf ? WithLineFeeds(c.after_first) : c.after_first;
        const std::string after_last =
            ends == LineEnds::kLf ? WithLineFeeds(c.after_last) : c.after_last;
        SCOPED_TRACE(testing::Message()
                     << testing::PrintToString(store.substr(0, 80)) << " in pieces of " << piece);
        Mapped m(store, piece);
        EXPECT_EQ(m.map.line_ends, ends);
        EXPECT_EQ(m.map.separators, c.separators);
        // The head alone agrees with the whole map as far as it reads.
        const StoreMap head = MapStoreHead(*m.reader);
        EXPECT_EQ(head.separators, std::min<int64_t>(c.separators, 1));
        EXPECT_EQ(head.first_separator_end, m.map.first_separator_end);
        EXPECT_EQ(head.body_line_end, m.map.body_line_end);
        EXPECT_EQ(head.line_ends, m.map.line_ends);
        if (c.separators > 0) {
          EXPECT_EQ(store.substr(m.map.first_separator_end, after_first.size()), after_first);
          EXPECT_EQ(
              store.substr(m.map.last_separator_end, m.map.text_end - m.map.last_separator_end),
              after_last);
        } else {
          EXPECT_EQ(m.map.first_separator_end, 0u);
          EXPECT_EQ(m.map.last_separator_end, 0u);
        }
        // Without a 0x1A byte, find gives npos, the largest size_t, so the minimum is the store's
        // size.
        EXPECT_EQ(m.map.text_end, std::min(store.find('\x1A'), store.size()));
      }
    }
  }
}

// At a limit of 8, a line of exactly 8 characters is not whole, since its kept text looks the same
// as that of a longer line cut to 8. "abcdef" and a euro sign are 9 bytes but 7 characters, so the
// byte count alone cannot settle it and the characters are counted. "a" and eight euro signs are
// cut to 8 characters, which take 22 bytes.
TEST(StoreMap, WalkCountsCharactersAndTellsWholeLines) {
  const std::string euro = "\xE2\x82\xAC";
  const std::string euro7 = euro + euro + euro + euro + euro + euro + euro;
  struct Case {
    std::string line;
    std::string text;  // its first 8 characters
    size_t characters;
    bool whole;
  } cases[] = {
      {"abcdefg", "abcdefg", 7, true},
      {"abcdefgh", "abcdefgh", 8, false},
      {"abcdefghi", "abcdefgh", 8, false},
      {"abcdef" + euro, "abcdef" + euro, 7, true},  // more bytes than the limit, fewer characters
      {"abcdef" + euro + "h", "abcdef" + euro + "h", 8, false},
      {"a" + euro7 + euro, "a" + euro7, 8, false},
      // Broken sequences, a character each.
      {"\xC3\xC3\xC3\xC3\xC3\xC3\xC3", "\xC3\xC3\xC3\xC3\xC3\xC3\xC3", 7, true},
  };
  for (const Case& c : cases) {
    Mapped m(Lines({"[Body]", ";", c.line, ";"}));
    // Shows that the visit took place; without it a walk that met no entry line would pass.
    bool seen = false;
    // A line's text lasts as long as the visit.
    WalkStore(*m.reader, m.map, 8, [&](const StoreLine& line) {
      if (line.role != LineRole::kEntry) return true;
      seen = true;
      EXPECT_EQ(line.text, c.text);
      EXPECT_EQ(line.characters(), c.characters) << c.line;
      EXPECT_EQ(line.whole, c.whole) << c.line;
      return false;
    });
    EXPECT_TRUE(seen) << c.line;
  }
}

TEST(StoreMap, WalkGivesEveryLineItsRole) {
  // Two separators after "[Body]" are mapped: "e" follows the first (1 < 2) and is an entry's, "t"
  // follows the second (2 < 2 fails) and is the tail's.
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

// Without a map a walk cannot tell an entry's lines from the tail's; walked again from
// one of them, they get the role the caller learned, and separators stay separators.
TEST(StoreMap, WalkWithoutMapLeavesLinesAfterSeparatorsForTheCallerToTell) {
  const std::string store =
      Lines({"[Header]", "h", ";", "[Body]", "x", ";", "e1", "e2", "; #tag", "t1", "t2"});
  using R = LineRole;
  using Seen = std::vector<std::tuple<LineRole, int64_t, int64_t, std::string>>;
  for (size_t piece : {size_t{1}, SIZE_MAX}) {
    Mapped m(store, piece);
    Seen walked;
    // Kept beyond the visit, when their `text` is no longer valid; WalkAgainAs needs just their
    // start, number and entry.
    std::optional<StoreLine> e1, t1;
    WalkStoreUnmapped(*m.reader, 81, [&](const StoreLine& line) {
      walked.push_back({line.role, line.entry, line.number, std::string(line.text)});
      if (line.text == "e1") e1 = line;
      if (line.text == "t1") t1 = line;
      return true;
    });
    EXPECT_EQ(walked, (Seen{{R::kHeaderSection, 0, 1, "[Header]"},
                            {R::kHeader, 0, 2, "h"},
                            {R::kHeaderClose, 0, 3, ";"},
                            {R::kBodySection, 0, 4, "[Body]"},
                            {R::kBeforeEntries, 0, 5, "x"},
                            {R::kSeparator, 0, 6, ";"},
                            {R::kAfterSeparator, 1, 7, "e1"},
                            {R::kAfterSeparator, 1, 8, "e2"},
                            {R::kSeparator, 1, 9, "; #tag"},
                            {R::kAfterSeparator, 2, 10, "t1"},
                            {R::kAfterSeparator, 2, 11, "t2"}}));
    ASSERT_TRUE(e1 && t1);
    const uint64_t at_end = m.reader->Tell();

    Seen again;
    const auto note = [&](const StoreLine& line) {
      again.push_back({line.role, line.entry, line.number, std::string(line.text)});
      EXPECT_EQ(store.substr(line.start, line.end - line.start), std::string(line.text) + "\r\n");
      return true;
    };
    WalkAgainAs(R::kEntry, *m.reader, *e1, t1->start, 81, note);
    EXPECT_EQ(
        again,
        (Seen{{R::kEntry, 1, 7, "e1"}, {R::kEntry, 1, 8, "e2"}, {R::kSeparator, 1, 9, "; #tag"}}));
    EXPECT_EQ(m.reader->Tell(), t1->start) << "it stops at `end`, for the first walk to go on";
    again.clear();
    // No offset here reaches UINT64_MAX, so the end of the text stops this walk.
    WalkAgainAs(R::kTail, *m.reader, *t1, UINT64_MAX, 81, note);
    EXPECT_EQ(again, (Seen{{R::kTail, 2, 10, "t1"}, {R::kTail, 2, 11, "t2"}}));
    EXPECT_EQ(m.reader->Tell(), at_end);
  }
}

TEST(StoreMap, StoreWithoutBody) {
  // The block is never closed, so it takes in "[Body]" and runs to the end of the text:
  // header_close stays empty and no body is found. With 0 separators, closed_entries() gives 0 and
  // not -1.
  Mapped m(Lines({"[Header]", "h", "[Body]", "never closed"}));
  EXPECT_TRUE(m.map.has_header);
  EXPECT_FALSE(m.map.header_close);
  EXPECT_FALSE(m.map.has_body);
  EXPECT_EQ(m.map.closed_entries(), 0);
}

}  // namespace
}  // namespace plumo
