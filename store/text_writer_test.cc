/*
 * Writes through a TextWriter and BufferedOutput into a fake platform's file, then checks the
 * stored bytes and what reached the pending result.
 */
#include "store/text_writer.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"

namespace plumo {
namespace {

TEST(TextWriter, WritesEachLineUnchangedWithItsLineEnd) {
  FakePlatform platform;
  PendingResult result;
  int code = 0;
  std::unique_ptr<File> file = platform.Create("out", &code);
  BufferedOutput out(file.get());
  TextWriter writer(out, &result);
  writer.WriteLine("first ");
  writer.WriteLine("");
  // The length 3 keeps the NUL and the byte after it, which a plain literal would lose.
  writer.WriteLine(std::string("a\0\xE9", 3));
  writer.set_line_ends(LineEnds::kLf);
  writer.WriteLine("lf");
  EXPECT_EQ(out.Flush(), 0);
  // 8 + 2 + 5 + 3 bytes, line ends included, make the 18.
  EXPECT_EQ(platform.files["out"], std::string("first \r\n\r\na\0\xE9\r\nlf\n", 18));
  EXPECT_EQ(result.Examine(), 0);
}

TEST(TextWriter, WriteFailureIsPendingOnceAndStopsWriting) {
  FakePlatform platform;
  platform.write_failures["out"] = 101;
  PendingResult result;
  int code = 0;
  std::unique_ptr<File> file = platform.Create("out", &code);
  BufferedOutput out(file.get());
  TextWriter writer(out, &result);
  // 36 characters and CR LF make 38 bytes a line, 76,000 in all, enough to reach the failing file
  // before any Flush.
  for (int i = 0; i < 2000; ++i) writer.WriteLine("a line of text that fills the buffer");
  EXPECT_EQ(result.Examine(), 101);
  for (int i = 0; i < 2000; ++i) writer.WriteLine("a line of text that fills the buffer");
  EXPECT_EQ(result.Examine(), 0);  // recorded when it happened, not again
  EXPECT_EQ(out.Flush(), 101);
  EXPECT_EQ(platform.files["out"], "");
}

}  // namespace
}  // namespace plumo
