#include "edits/input_lines.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"

namespace plumo {
namespace {

using Lines = std::vector<std::string>;

TEST(InputLines, EveryLineEndConventionSplitsLines) {
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"\xEF\xBB\xBF"
       "a\r\n",
       {"a"}},
      {"a\xEF\xBB\xBF\n", {"a\xEF\xBB\xBF"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitInputLines(c.text), c.lines) << c.text;
}

TEST(InputLines, LinesCrossReadsAndAreNumbered) {
  FakePlatform platform;
  // Every convention, mixed, so that a CR found for later lines is found again after
  // each read.
  platform.files["f"] = "one\r\ntwo\nthree\rfour\r\n\nsix";
  for (size_t piece : {1, 2, 3, 7, 64}) {
    platform.read_piece_size = piece;
    int code = 0;
    auto file = platform.OpenForReading("f", &code);
    InputLines input(file.get());
    Lines lines;
    std::string line;
    while (input.Next(&line)) lines.push_back(std::to_string(input.number()) + line);
    EXPECT_EQ(lines, (Lines{"1one", "2two", "3three", "4four", "5", "6six"})) << piece;
    EXPECT_EQ(input.failure(), 0);
  }
}

// Views of the lines that lie whole in a read, copies of those that do not: the same
// lines, numbers and control flags as Next, wherever the reads end (a CR last in a read,
// a line longer than a read, a byte-order mark).
TEST(InputLines, ViewsGiveTheSameLinesAsCopies) {
  std::string text = "\xEF\xBB\xBFone\r\ntwo\nthree\rfour\r\n\n";
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + (i % 7 ? "\r\n" : "\r");
  text += std::string(kLongestInputLine + 5, 'x') + "\na\tb\r\nlast";
  FakePlatform platform;
  platform.files["f"] = text;
  for (size_t piece : {size_t{1}, size_t{5}, size_t{4096}, SIZE_MAX}) {
    platform.read_piece_size = piece;
    int code = 0;
    auto copied = platform.OpenForReading("f", &code);
    auto viewed = platform.OpenForReading("f", &code);
    InputLines copies(copied.get());
    InputLines views(viewed.get());
    std::string line;
    std::string_view view;
    int64_t lines = 0;
    while (copies.Next(&line)) {
      ASSERT_TRUE(views.NextView(&view)) << piece;
      ASSERT_EQ(view, line) << piece << " line " << copies.number();
      ASSERT_EQ(views.number(), copies.number());
      ASSERT_EQ(views.line_may_hold_controls(), copies.line_may_hold_controls());
      ++lines;
    }
    EXPECT_FALSE(views.NextView(&view));
    EXPECT_EQ(lines, 3008) << piece;
  }
}

// A line may go unsearched for tabs and backspaces only where none was read with it:
// in any pieces, a line that holds one is always told.
TEST(InputLines, ALineThatHoldsAControlByteIsAlwaysTold) {
  FakePlatform platform;
  std::string plain;
  for (int i = 0; i < 40; ++i) plain += "a plain line of some length, no tab in it\r\n";
  platform.files["f"] = plain + "under_\bline\n" + plain + "a\ttab\r\nlast";
  for (size_t piece : {size_t{1}, size_t{3}, size_t{31}, size_t{64}, SIZE_MAX}) {
    platform.read_piece_size = piece;
    int code = 0;
    auto file = platform.OpenForReading("f", &code);
    InputLines input(file.get());
    std::string line;
    while (input.Next(&line)) {
      const bool holds = line.find_first_of("\b\t") != std::string::npos;
      if (holds) {
        EXPECT_TRUE(input.line_may_hold_controls()) << line << " in pieces of " << piece;
      }
    }
  }
  // Plain input, read whole: its lines are not searched.
  platform.files["f"] = plain;
  platform.read_piece_size = SIZE_MAX;
  int code = 0;
  auto file = platform.OpenForReading("f", &code);
  InputLines input(file.get());
  std::string line;
  while (input.Next(&line)) EXPECT_FALSE(input.line_may_hold_controls());
}

TEST(InputLines, LongLineIsKeptJustPastTheLimitAndAReadFailureIsKept) {
  FakePlatform platform;
  platform.files["f"] = std::string(kLongestInputLine * 3, 'x') + "\nnext\n";
  int code = 0;
  auto file = platform.OpenForReading("f", &code);
  InputLines input(file.get());
  std::string line;
  ASSERT_TRUE(input.Next(&line));
  EXPECT_EQ(line.size(), kLongestInputLine + 1);
  ASSERT_TRUE(input.Next(&line));
  EXPECT_EQ(line, "next");

  platform.read_failures_after["f"] = 10;
  file = platform.OpenForReading("f", &code);
  InputLines failing(file.get());
  while (failing.Next(&line)) {
  }
  EXPECT_EQ(failing.failure(), 100);
}

// A scan takes the unread rest of a read whole; the lines it skips still count.
TEST(InputLines, SkippedBytesAreReadAndTheirLinesCounted) {
  FakePlatform platform;
  platform.files["f"] =
      "\xEF\xBB\xBF"
      "first\nsecond\nthird\nfourth";
  int code = 0;
  auto file = platform.OpenForReading("f", &code);
  InputLines input(file.get());
  EXPECT_TRUE(input.Unread().empty());  // the mark is not skipped before the first line
  std::string_view line;
  ASSERT_TRUE(input.NextView(&line));
  EXPECT_EQ(input.Unread(), "second\nthird\nfourth");
  input.Skip(std::string_view("second\nthird\n").size(), 2);
  ASSERT_TRUE(input.NextView(&line));
  EXPECT_EQ(line, "fourth");
  EXPECT_EQ(input.number(), 4);
  EXPECT_FALSE(input.NextView(&line));
}

}  // namespace
}  // namespace plumo
