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

void ExpectWalkedAsLineByLine(const std::string& content) {
  for (size_t piece : {size_t{1}, size_t{7}, size_t{1} << 20}) {
    for (size_t limit : {size_t{4}, size_t{81}, size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message()
                   << testing::PrintToString(content.substr(0, 40)) << " (" << content.size()
                   << " bytes) in pieces of " << piece << ", limit " << limit);
      ASSERT_EQ(Walked(content, limit, piece), LineByLine(content, limit, piece));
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

}  // namespace
}  // namespace plumo
