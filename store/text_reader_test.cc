#include "store/text_reader.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "store/line_rules.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

std::unique_ptr<File> Open(const std::string& content, size_t piece) {
  static FakePlatform platform;
  platform.files["f"] = content;
  platform.read_piece_size = piece;
  int code = 0;
  return platform.OpenForReading("f", &code);
}

std::vector<std::string> ReadAll(TextReader& reader, size_t limit) {
  std::vector<std::string> lines;
  std::string line;
  while (!reader.AtEnd()) {
    reader.ReadLine(limit, &line);
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> ReadAll(const std::string& content, size_t limit, size_t piece = 1 << 20) {
  PendingResult result;
  TextReader reader(Open(content, piece), &result);
  return ReadAll(reader, limit);
}

// Each case of a table runs on the CR LF file and on its LF twin.
const LineEnds kBothConventions[] = {LineEnds::kCrLf, LineEnds::kLf};
std::string InConvention(const std::string& crlf_content, LineEnds ends) {
  return ends == LineEnds::kLf ? WithLineFeeds(crlf_content) : crlf_content;
}

using Lines = std::vector<std::string>;

TEST(TextReader, FirstLineEndDecidesWhatABareLineFeedIs) {
  struct Case {
    std::string content;
    Lines lines;
    LineEnds ends;
  } cases[] = {
      {"", {}, LineEnds::kCrLf},
      {"a", {"a"}, LineEnds::kCrLf},
      {"a\r\nb\r\n", {"a", "b"}, LineEnds::kCrLf},
      {"a\rb", {"a", "b"}, LineEnds::kCrLf},
      {"a\r\n\r\nb", {"a", "", "b"}, LineEnds::kCrLf},
      {"a\r\nb\nc\r\n", {"a", "b\nc"}, LineEnds::kCrLf},  // a bare LF is content
      {"a\r\r\n", {"a", ""}, LineEnds::kCrLf},
      {"a\r\n\nb", {"a", "\nb"}, LineEnds::kCrLf},  // only the LF right after CR ends it
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}, LineEnds::kCrLf},
      {"a\nb\r\n", {"a", "b"}, LineEnds::kLf},  // CR LF and CR still end lines
      {"a\n\rb", {"a", "", "b"}, LineEnds::kLf},
      {"a\nb\rc\r\nd\n", {"a", "b", "c", "d"}, LineEnds::kLf},
      {"a\n\n", {"a", ""}, LineEnds::kLf},
      {"\n", {""}, LineEnds::kLf},
      // A byte-order mark is not text, at the start of the file only.
      {"\xEF\xBB\xBF[Files]\r\n", {"[Files]"}, LineEnds::kCrLf},
      {"\xEF\xBB\xBF\nb", {"", "b"}, LineEnds::kLf},
      {"\xEF\xBB\xBF", {}, LineEnds::kCrLf},
      {"\xEF\xBB", {"\xEF\xBB"}, LineEnds::kCrLf},
      {"a\r\n\xEF\xBB\xBF", {"a", "\xEF\xBB\xBF"}, LineEnds::kCrLf},
  };
  for (const Case& c : cases) {
    for (size_t piece : {1, 2, 3, 1 << 20}) {
      SCOPED_TRACE(testing::Message() << c.content << " in pieces of " << piece);
      PendingResult result;
      TextReader reader(Open(c.content, piece), &result);
      EXPECT_EQ(ReadAll(reader, 81), c.lines);
      EXPECT_EQ(reader.line_ends(), c.ends);
    }
  }
}

TEST(TextReader, EndOfTextByteStopsReading) {
  for (LineEnds ends : kBothConventions) {
    auto read = [ends](const std::string& crlf) { return ReadAll(InConvention(crlf, ends), 81); };
    EXPECT_EQ(read("a\r\nb\x1A"
                   "c\r\nd\r\n"),
              (Lines{"a", "b"}));
    EXPECT_EQ(read("\x1A"
                   "a\r\n"),
              Lines{});
    EXPECT_EQ(read("a\r\n\x1A\r\nb"), Lines{"a"});
  }
  EXPECT_EQ(ReadAll("a\r\x1A", 81), Lines{"a"});
  EXPECT_EQ(ReadAll("a\n\x1A", 81), Lines{"a"});
}

TEST(TextReader, LimitKeepsFirstCharactersAndConsumesTheRest) {
  std::string long_line(200, 'x');
  for (size_t limit : {kSectionScanLimit, kSignatureLineLimit, kConverterLineLimit}) {
    for (size_t piece : {1, 7, 1 << 20}) {
      for (LineEnds ends : kBothConventions) {
        Lines lines = ReadAll(InConvention(long_line + "\r\nnext\r\n", ends), limit, piece);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], std::string(limit, 'x'));
        EXPECT_EQ(lines[1], "next");
      }
    }
  }
  EXPECT_EQ(ReadAll(std::string(81, 'y'), 81)[0].size(), 81u);
  EXPECT_EQ(ReadAll(std::string(82, 'y'), 81)[0].size(), 81u);
}

TEST(TextReader, LimitCountsUtf8CharactersAndNeverSplitsOne) {
  std::string euro = "\xE2\x82\xAC";
  std::string line;
  for (int i = 0; i < 90; ++i) line += euro;
  for (size_t piece : {1, 2, 4, 1 << 20}) {
    for (LineEnds ends : kBothConventions) {
      Lines lines = ReadAll(InConvention(line + "\r\nz", ends), 81, piece);
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0].size(), 81 * euro.size()) << "pieces of " << piece;
      EXPECT_EQ(lines[1], "z");
    }
  }
  // A byte that starts no well-formed sequence counts alone, as in a Windows-1252 store.
  Lines ansi = ReadAll(std::string(90, '\xE9'), 81);
  EXPECT_EQ(ansi[0], std::string(81, '\xE9'));
  // A sequence cut at the very end of the file is single bytes.
  EXPECT_EQ(ReadAll("ab\xE2\x82", 3), Lines{"ab\xE2"});
}

TEST(TextReader, LineLongerThanTheBufferIsReadInConstantMemory) {
  std::string huge(300 * 1024, 'q');
  for (LineEnds ends : kBothConventions) {
    Lines lines = ReadAll(InConvention(huge + "\r\n;\r\n", ends), 81);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(81, 'q'));
    EXPECT_EQ(lines[1], ";");
  }
  // The first line end may lie past the first buffer.
  EXPECT_EQ(ReadAll("x\r\n" + huge + "\nz\r\n", 81), (Lines{"x", std::string(81, 'q')}));
  EXPECT_EQ(ReadAll(huge + "\nz\r\ny\n", 81), (Lines{std::string(81, 'q'), "z", "y"}));
}

TEST(TextReader, LineSeenInPlaceIsTheLineRead) {
  // Line ends at and around the end of what one read brings (64 KiB and a page), lines
  // over the limit, a byte-order mark, 0x1A.
  const std::string near_end(64 * 1024 + 4096 - 3, 'n');
  const std::string contents[] = {
      "",
      "a\r\nb\r\n\r\nc",
      "\xEF\xBB\xBF"
      "a\nb\r\nc\n",
      "a\rb\r\n;\x1A\r\nafter",
      std::string(100, 'x') + "\r\n" + std::string(20, 'y') + "\xE2\x82\xAC\r\nz",
      near_end + "\r\nnext\r\n",
      near_end + "a\r\nnext\r\n",
      near_end + "ab\r\nnext\r\n",
      near_end + "a\nnext\n",
  };
  for (const std::string& content : contents) {
    for (size_t piece : {size_t{1}, size_t{3}, size_t{1} << 20}) {
      for (size_t limit : {size_t{4}, size_t{21}, size_t{1} << 20}) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(content.substr(0, 20))
                                        << " in pieces of " << piece << ", limit " << limit);
        PendingResult result;
        TextReader reader(Open(content, piece), &result);
        std::vector<uint64_t> ends;
        std::vector<std::string> lines;
        std::string spill;
        while (!reader.AtEnd()) {
          lines.emplace_back(reader.NextLine(limit, &spill));
          ends.push_back(reader.Tell());
        }
        EXPECT_EQ(lines, ReadAll(content, limit, piece));
        PendingResult again;
        TextReader read(Open(content, piece), &again);
        for (uint64_t end : ends) {
          read.ReadLine(limit, &spill);
          EXPECT_EQ(read.Tell(), end);
        }
      }
    }
  }
}

TEST(TextReader, RareBytesFarIntoTheFileEndLinesAndTheText) {
  // CRs in an LF file at spacings that put them at every sort of place in the buffer
  // as it moves, and 0x1A many buffers' worth of lines in.
  for (LineEnds ends : kBothConventions) {
    std::string content;
    Lines expected;
    for (int part = 0; part < 60; ++part) {
      for (int i = 0; i < 500 + part * 37; ++i) {
        content += InConvention("line\r\n", ends);
        expected.push_back("line");
      }
      content += InConvention("a\rb\r\n", ends);
      expected.insert(expected.end(), {"a", "b"});
    }
    for (int i = 0; i < 30000; ++i) {  // a CR on every line
      content += InConvention("a\rb\r\n", ends);
      expected.insert(expected.end(), {"a", "b"});
    }
    content += "end\x1A" + InConvention("after\r\n", ends);
    expected.push_back("end");
    for (size_t piece : {size_t{1}, size_t{4096 + 7}, size_t{1} << 20}) {
      EXPECT_EQ(ReadAll(content, 81, piece), expected)
          << "in pieces of " << piece << (ends == LineEnds::kLf ? " in an LF file" : "");
    }
  }
}

TEST(TextReader, SkipsPastLinesThatBeginWithACharacter) {
  constexpr uint64_t kNone = UINT64_MAX;
  struct Case {
    std::string content;
    int64_t count;
    int64_t passed;
    std::string next_line;
    uint64_t last;  // where the last line passed begins; kNone when none
  } cases[] = {
      {";\r\na\r\n;\r\nb", 2, 2, "b", 6},
      {"a;\r\n;x\r\nc", 1, 1, "c", 4},     // only a ';' that starts a line counts
      {"a\n;\r\n;\rc", 1, 1, ";", 2},      // an LF file: a bare LF ends a line
      {"a\r;\r\r\n;\r\nd", 2, 2, "d", 6},  // CR alone, CR CR LF
      {";a\r\n;b\r\n", 5, 2, "", 4},
      {";a\r\nb\r\n", 5, 1, "", 0},
      {"x\r\n;\x1A\r\n;\r\n;", 3, 1, "", 3},  // 0x1A ends the text
      {"x\r\n\x1A;\r\n;", 1, 0, "", kNone},
      {"", 1, 0, "", kNone},
      {std::string(300000, 'a') + "\r\n;" + std::string(300000, ';') + "\r\nz", 1, 1, "z", 300002},
  };
  for (const Case& c : cases) {
    for (size_t piece : {1, 2, 3, 1 << 20}) {
      PendingResult result;
      TextReader reader(Open(c.content, piece), &result);
      uint64_t last = kNone;
      EXPECT_EQ(reader.SkipPastLinesBeginningWith(';', c.count, &last), c.passed)
          << c.content.substr(0, 30);
      EXPECT_EQ(last, c.last) << c.content.substr(0, 30) << " in pieces of " << piece;
      std::string line;
      reader.ReadLine(81, &line);
      EXPECT_EQ(line, c.next_line) << c.content.substr(0, 30) << " in pieces of " << piece;
    }
  }
}

TEST(TextReader, SkipFollowsTheConventionOfTheFirstLineEnd) {
  struct Case {
    std::string content;  // its first line is read before the skip
    int64_t count;
    int64_t passed;
    std::string next_line;
  } cases[] = {
      {"[Body]\na\n;\n;\rc", 2, 2, "c"},
      {"[Body]\na;\n;x\nc", 1, 1, "c"},
      {"[Body]\na\r\n;\n;\r\nd", 2, 2, "d"},
      {"[Body]\nx\n;\x1A\n;", 3, 1, ""},
      {"[Body]\n" + std::string(300000, 'a') + "\n;" + std::string(70000, ';') + "\nz", 1, 1, "z"},
      {"[Body]\r\na\n;\r\n;\rc", 1, 1, "c"},  // in a CR LF file an LF alone starts no line
  };
  for (const Case& c : cases) {
    for (size_t piece : {1, 2, 3, 1 << 20}) {
      SCOPED_TRACE(testing::Message() << c.content.substr(0, 30) << " in pieces of " << piece);
      PendingResult result;
      TextReader reader(Open(c.content, piece), &result);
      std::string line;
      reader.ReadLine(81, &line);
      EXPECT_EQ(reader.SkipPastLinesBeginningWith(';', c.count), c.passed);
      reader.ReadLine(81, &line);
      EXPECT_EQ(line, c.next_line);
    }
  }
}

TEST(TextReader, SkipsToTheFirstLineThatMayHoldAText) {
  constexpr uint64_t kNone = UINT64_MAX;
  const std::string kLong(100000, 'a');
  std::string kSeparators;
  for (int i = 0; i < 100000; ++i) kSeparators += ";\n";
  struct Case {
    std::string content;  // its first line is read before the skip
    int64_t passed;
    bool found;
    std::string next_line;
    uint64_t last;  // where the last separator passed begins; kNone when none
  } cases[] = {
      {"[Body]\r\n;\r\na\r\n;\r\nxaby\r\n;\r\n", 2, true, "xaby", 14},
      {"[Body]\r\nab\r\n", 0, true, "ab", kNone},
      {"[Body]\r\n;\r\nno\r\n;", 2, false, "", 15},
      // A CR LF file: a bare LF is in a line; a CR alone ends one.
      {"[Body]\r\n;\nab\r\n", 0, true, ";\nab", kNone},
      {"[Body]\r\n;\rab\r\n", 1, true, "ab", 8},
      // An LF file: a bare LF and a CR end a line, and CR LF once.
      {"[Body]\n;\nab\n", 1, true, "ab", 7},
      {"[Body]\n;\r\n;\rab", 2, true, "ab", 10},
      // The text ends at 0x1A, and at the end of a last line without its end.
      {"[Body]\r\n;\r\n\x1A"
       "ab\r\n",
       1, false, "", 8},
      {"[Body]\r\n;\r\n;ab", 1, true, ";ab", 8},
      // Far into the file, and a line longer than the buffer, stopped at for its reader.
      {"[Body]\n" + kSeparators + "xab\n", 100000, true, "xab", 7 + 2 * 99999},
      {"[Body]\n" + kLong + "\nab\n", 0, true, kLong, kNone},
      {"[Body]\n;\n" + kLong + "\nab\n", 1, true, kLong, 7},
  };
  const auto find = [](std::string_view bytes) { return bytes.find("ab"); };
  for (const Case& c : cases) {
    for (size_t piece : {1, 2, 3, 1 << 20}) {
      SCOPED_TRACE(testing::Message() << "case " << &c - cases << " in pieces of " << piece);
      PendingResult result;
      TextReader reader(Open(c.content, piece), &result);
      std::string line;
      reader.ReadLine(81, &line);
      bool found = false;
      uint64_t last = kNone;
      EXPECT_EQ(reader.SkipToLineThatMayHold(find, ';', &found, &last), c.passed);
      EXPECT_EQ(found, c.found);
      EXPECT_EQ(last, c.last);
      reader.ReadLine(200000, &line);
      EXPECT_EQ(line, c.next_line);
    }
  }
}

TEST(TextReader, SkipsFromFarIntoTheFileToAnEndOfText) {
  std::string lines;
  for (int i = 0; i < 1000000; ++i) lines += "x\r\n";
  PendingResult result;
  TextReader reader(Open(lines + ";\r\n\x1A;\r\n", 1 << 20), &result);
  reader.Seek(2400000);
  EXPECT_EQ(reader.SkipPastLinesBeginningWith(';', 2), 1);
  EXPECT_TRUE(reader.AtEnd());
}

TEST(TextReader, TellAndSeekReturnToALine) {
  PendingResult result;
  TextReader reader(Open("one\r\ntwo\r\nthree\r\n", 3), &result);
  std::string line;
  reader.ReadLine(81, &line);
  uint64_t second = reader.Tell();
  reader.ReadLine(81, &line);
  reader.ReadLine(81, &line);
  EXPECT_TRUE(reader.AtEnd());
  reader.Seek(second);
  reader.ReadLine(81, &line);
  EXPECT_EQ(line, "two");
}

TEST(TextReader, SeekBackAfterReadingOnGivesTheFilesBytes) {
  // Reading on moves the unread bytes to the buffer's front; a seek back to a line
  // passed before that must not find the bytes the move left behind.
  std::string content;
  std::vector<uint64_t> starts;
  for (int i = 0; i < 12000; ++i) {
    starts.push_back(content.size());
    content += "line " + std::to_string(100000 + i) + "\r\n";
  }
  for (size_t piece : {7, 5000, 1 << 20}) {
    SCOPED_TRACE(piece);
    PendingResult result;
    TextReader reader(Open(content, piece), &result);
    std::string line;
    for (size_t i = 0; i + 500 < starts.size(); i += 97) {
      reader.Seek(starts[i]);
      for (int ahead = 0; ahead < 500; ++ahead) reader.ReadLine(81, &line);
      reader.Seek(starts[i]);
      reader.ReadLine(81, &line);
      ASSERT_EQ(line, "line " + std::to_string(100000 + i));
    }
  }
}

TEST(TextReader, ReadFailureEndsTheTextAndIsPending) {
  FakePlatform platform;
  platform.files["f"] = "first\r\nsecond\r\n";
  platform.read_failures_after["f"] = 9;
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("f", &code), &result);
  std::string line;
  reader.ReadLine(81, &line);
  EXPECT_EQ(line, "first");
  reader.ReadLine(81, &line);
  EXPECT_EQ(line, "se");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(result.Examine(), 100);
}

TEST(TextReader, NoFileIsAnEmptyText) {
  PendingResult result;
  TextReader reader(nullptr, &result);
  EXPECT_TRUE(reader.AtEnd());
  std::string line = "old";
  reader.ReadLine(81, &line);
  EXPECT_EQ(line, "");
  reader.Close();
  EXPECT_EQ(result.Examine(), 0);
}

TEST(TextReader, LineBeginsAtAfterALineEndOfTheFilesConvention) {
  // Offsets:         0 1 2  3  4 5  6 7  8  9  10 11
  const std::string crlf = "a\r\nb\nc\r\r\nd";
  const std::string lf = "a\nb\r\nc\rd";
  struct Case {
    const std::string* text;
    uint64_t offset;
    bool begins;
  } cases[] = {
      {&crlf, 0, false}, {&crlf, 1, false}, {&crlf, 2, false},  // inside "a" and its end
      {&crlf, 3, true},  {&crlf, 5, false},                     // after CR LF; after a bare LF
      {&crlf, 7, true},  {&crlf, 8, false}, {&crlf, 9, true},   // CR, then CR LF
      {&lf, 2, true},    {&lf, 4, false},   {&lf, 5, true},     // LF; inside CR LF; after it
      {&lf, 7, true},                                           // a bare CR ends a line too
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{1} << 20}) {
      PendingResult result;
      TextReader reader(Open(*c.text, piece), &result);
      std::string first;
      reader.ReadLine(kSignatureLineLimit, &first);  // the first line end decides
      EXPECT_EQ(reader.LineBeginsAt(c.offset), c.begins) << c.offset << " in " << c.text->size();
      EXPECT_EQ(reader.Tell(), c.offset);
    }
  }
}

}  // namespace
}  // namespace plumo
