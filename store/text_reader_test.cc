#include "store/text_reader.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "store/line_rules.h"

namespace plumo {
namespace {

std::unique_ptr<File> Open(const std::string& content, size_t piece) {
  static FakePlatform platform;
  platform.files["f"] = content;
  platform.read_piece_size = piece;
  int code = 0;
  return platform.OpenForReading("f", &code);
}

std::vector<std::string> ReadAll(const std::string& content, size_t limit, size_t piece = 1 << 20) {
  PendingResult result;
  TextReader reader(Open(content, piece), &result);
  std::vector<std::string> lines;
  std::string line;
  while (!reader.AtEnd()) {
    reader.ReadLine(limit, &line);
    lines.push_back(line);
  }
  return lines;
}

using Lines = std::vector<std::string>;

TEST(TextReader, LineEndsAtCarriageReturn) {
  struct Case {
    std::string content;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\nb\r\n", {"a\nb"}},          // LF alone is content
      {"a\r\r\n", {"a", ""}},
      {"a\n\rb", {"a\n", "b"}},
      {"a\r\n\nb", {"a", "\nb"}},      // only the LF right after CR belongs to the end
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    for (size_t piece : {1, 2, 3, 1 << 20}) {
      EXPECT_EQ(ReadAll(c.content, 81, piece), c.lines) << c.content << " in pieces of " << piece;
    }
  }
}

TEST(TextReader, EndOfTextByteStopsReading) {
  EXPECT_EQ(ReadAll("a\r\nb\x1A" "c\r\nd\r\n", 81), (Lines{"a", "b"}));
  EXPECT_EQ(ReadAll("\x1A" "a\r\n", 81), Lines{});
  EXPECT_EQ(ReadAll("a\r\n\x1A\r\nb", 81), Lines{"a"});
  EXPECT_EQ(ReadAll("a\r\x1A", 81), Lines{"a"});
}

TEST(TextReader, LimitKeepsFirstCharactersAndConsumesTheRest) {
  std::string long_line(200, 'x');
  for (size_t limit : {kSectionScanLimit, kSignatureLineLimit, kConverterLineLimit}) {
    for (size_t piece : {1, 7, 1 << 20}) {
      Lines lines = ReadAll(long_line + "\r\nnext\r\n", limit, piece);
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0], std::string(limit, 'x'));
      EXPECT_EQ(lines[1], "next");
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
    Lines lines = ReadAll(line + "\r\nz", 81, piece);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 81 * euro.size()) << "pieces of " << piece;
    EXPECT_EQ(lines[1], "z");
  }
  // A byte that starts no well-formed sequence counts alone, as in a Windows-1252 store.
  Lines ansi = ReadAll(std::string(90, '\xE9'), 81);
  EXPECT_EQ(ansi[0], std::string(81, '\xE9'));
  // A sequence cut at the very end of the file is single bytes.
  EXPECT_EQ(ReadAll("ab\xE2\x82", 3), Lines{"ab\xE2"});
}

TEST(TextReader, LineLongerThanTheBufferIsReadInConstantMemory) {
  std::string huge(300 * 1024, 'q');
  Lines lines = ReadAll(huge + "\r\n;\r\n", 81);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(81, 'q'));
  EXPECT_EQ(lines[1], ";");
}

TEST(TextReader, SkipsPastLinesThatBeginWithACharacter) {
  struct Case {
    std::string content;
    int64_t count;
    int64_t passed;
    std::string next_line;
  } cases[] = {
      {";\r\na\r\n;\r\nb", 2, 2, "b"},
      {"a;\r\n;x\r\nc", 1, 1, "c"},          // only a ';' that starts a line counts
      {"a\n;\r\n;\rc", 1, 1, "c"},            // an LF alone starts no line
      {"a\r;\r\r\n;\r\nd", 2, 2, "d"},       // CR alone, CR CR LF
      {";a\r\n;b\r\n", 5, 2, ""},
      {"x\r\n;\x1A\r\n;\r\n;", 3, 1, ""},   // 0x1A ends the text
      {"x\r\n\x1A;\r\n;", 1, 0, ""},
      {"", 1, 0, ""},
      {std::string(300000, 'a') + "\r\n;" + std::string(300000, ';') + "\r\nz", 1, 1, "z"},
  };
  for (const Case& c : cases) {
    for (size_t piece : {1, 2, 3, 1 << 20}) {
      PendingResult result;
      TextReader reader(Open(c.content, piece), &result);
      EXPECT_EQ(reader.SkipPastLinesBeginningWith(';', c.count), c.passed) << c.content.substr(0, 30);
      std::string line;
      reader.ReadLine(81, &line);
      EXPECT_EQ(line, c.next_line) << c.content.substr(0, 30) << " in pieces of " << piece;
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

}  // namespace
}  // namespace plumo
