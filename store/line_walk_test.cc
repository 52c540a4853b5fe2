#include "store/line_walk.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake_platform.h"

namespace plumo {
namespace {

// Each line and the offset of the line after it.
using Walk = std::vector<std::pair<std::string, uint64_t>>;

std::unique_ptr<File> Open(FakePlatform& platform, const std::string& content, size_t piece) {
  platform.files["f"] = content;
  platform.read_piece_size = piece;
  int code = 0;
  return platform.OpenForReading("f", &code);
}

Walk LineByLine(const std::string& content, size_t limit, size_t piece) {
  FakePlatform platform;
  PendingResult result;
  TextReader reader(Open(platform, content, piece), &result);
  Walk walk;
  std::string spill;
  while (!reader.AtEnd()) {
    const std::string_view line = reader.NextLine(limit, &spill);
    walk.emplace_back(line, reader.Tell());
  }
  return walk;
}

Walk Walked(const std::string& content, size_t limit, size_t piece) {
  FakePlatform platform;
  PendingResult result;
  TextReader reader(Open(platform, content, piece), &result);
  Walk walk;
  WalkLines(reader, limit,
            [&](std::string_view line, uint64_t next) { walk.emplace_back(line, next); });
  return walk;
}

// Through SplitLines, every third line read by NextLine after a Stop. A line with an LF
// in it must not pass as one without.
Walk Split(const std::string& content, size_t limit, size_t piece) {
  FakePlatform platform;
  PendingResult result;
  TextReader reader(Open(platform, content, piece), &result);
  Walk walk;
  SplitLines lines(reader, limit, /*judge_line_feeds=*/true);
  std::string_view line;
  uint64_t next = 0;
  std::string spill;
  while (lines.Next(&line, &next)) {
    EXPECT_FALSE(lines.no_line_feed() && line.find('\n') != std::string_view::npos) << walk.size();
    walk.emplace_back(line, next);
    if (walk.size() % 3 != 0) continue;
    lines.Stop(next);
    if (reader.AtEnd()) break;
    line = reader.NextLine(limit, &spill);
    walk.emplace_back(line, reader.Tell());
  }
  return walk;
}

void ExpectWalkedAsLineByLine(const std::string& content) {
  for (size_t piece : {size_t{1}, size_t{7}, size_t{1} << 20}) {
    for (size_t limit : {size_t{4}, size_t{81}, size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message()
                   << testing::PrintToString(content.substr(0, 40)) << " (" << content.size()
                   << " bytes) in pieces of " << piece << ", limit " << limit);
      const Walk line_by_line = LineByLine(content, limit, piece);
      ASSERT_EQ(Walked(content, limit, piece), line_by_line);
      ASSERT_EQ(Split(content, limit, piece), line_by_line);
    }
  }
}

TEST(WalkLines, GivesTheLinesAndPlacesNextLineGives) {
  // Line ends on both sides of a 64-byte step and of what one read brings (64 KiB and a
  // page), a CR LF split between steps, both conventions with the other's bytes inside
  // lines, lines over the limit with multibyte characters, a byte-order mark, 0x1A.
  const std::string step(63, 's');
  const std::string near_end(64 * 1024 + 4096 - 3, 'n');
  const std::string contents[] = {
      "",
      "a",
      "a\r\nb\r\n\r\nc",
      "a\nb\r\nc\rd\n\ne",
      "a\r\nb\nc\rd\r\n",
      "\xEF\xBB\xBF;\r\nentry\r\n;\r\n",
      "a\rb\r\n;\x1A\r\nafter",
      "a\r\nb\r\n\x1A",
      "a\r\nb\r\x1A\n",
      "first\r\n" + step + "\r\n" + step + "x\r\n" + step + "\r\r\n",
      "first\n" + step + "\r\n" + step + "\n\n" + step + "\r\n\r",
      "first\r\n" + std::string(200, 'x') + "\r\n" + std::string(90, 'y') +
          "\xE2\x82\xAC\xE2\x82\xAC\r\nz\r\n",
      near_end + "\r\nnext\r\n",
      near_end + "a\r\nnext\r\n",
      near_end + "ab\r\nnext\r\n",
      "a\n" + near_end + "a\nnext\n",
      "a\r\n" + std::string(200 * 1024, 'L') + "\r\nafter\r\n",
  };
  for (const std::string& content : contents) ExpectWalkedAsLineByLine(content);
}

TEST(WalkLines, GivesWhatNextLineGivesOnTextsOfLineEndsAtRandom) {
  std::mt19937 random(7);
  const std::string bytes[] = {"a", "b", ";", "\r", "\n", "\r\n", "\xC3\xA9", "#"};
  for (int text = 0; text < 24; ++text) {
    std::string content = text % 2 ? "x\n" : "x\r\n";
    const size_t size = 1 + random() % 100000;
    while (content.size() < size) content += bytes[random() % std::size(bytes)];
    if (text % 5 == 0) content[random() % content.size()] = 0x1A;
    ExpectWalkedAsLineByLine(content);
  }
}

// Whether a buffer's lines hold an LF is judged for all of them at once: a CR LF file's
// lines are known to hold none only when no LF in the buffer is bare.
TEST(SplitLines, KnowsALineHoldsNoLfOnlyWhenNoneInItsBufferIsBare) {
  const std::string many(100, 'm');
  const struct {
    std::string content;
    bool known_free;  // every line after the first is known to hold no LF
  } cases[] = {
      {"first\r\na\r\nb\r\n;\r\n", true},
      {"first\r\na\nb\r\n;\r\n", false},
      {"first\r\na\r\n\nb\r\n", false},          // a line that is only an LF
      {"first\r\na\r\r\nb\r\n", true},           // a CR alone ends a line
      {"first\r\na\r\nb\r\nlast\n\r\n", false},  // the last byte but its end
      {"first\r\n" + many + "\r\n" + many + "\r\n", true},
      {"first\n" + many + "\r\nb\nc\n", true},  // an LF file: every LF ends a line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    FakePlatform platform;
    PendingResult result;
    TextReader reader(Open(platform, c.content, size_t{1} << 20), &result);
    SplitLines lines(reader, 1024, /*judge_line_feeds=*/true);
    std::string_view line;
    uint64_t next = 0;
    ASSERT_TRUE(lines.Next(&line, &next));  // read alone: it decides the convention
    while (lines.Next(&line, &next)) EXPECT_EQ(lines.no_line_feed(), c.known_free) << line;
  }
}

TEST(SplitLines, WithoutJudgingKnowsOnlyAnLfFilesLinesFree) {
  for (const std::string content : {"first\r\na\r\nb\r\n", "first\na\nb\n"}) {
    FakePlatform platform;
    PendingResult result;
    TextReader reader(Open(platform, content, size_t{1} << 20), &result);
    SplitLines lines(reader, 1024);
    std::string_view line;
    uint64_t next = 0;
    ASSERT_TRUE(lines.Next(&line, &next));
    while (lines.Next(&line, &next)) {
      EXPECT_EQ(lines.no_line_feed(), content[5] == '\n') << testing::PrintToString(content);
    }
  }
}

}  // namespace
}  // namespace plumo
