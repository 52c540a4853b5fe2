#include "store/text_writer.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"

namespace plumo {
namespace {

TEST(TextWriter, WritesEachLineUnchangedWithCrLf) {
  FakePlatform platform;
  PendingResult result;
  int code = 0;
  {
    TextWriter writer(platform.Create("out", &code), &result);
    writer.WriteLine("first ");
    writer.WriteLine("");
    writer.WriteLine(std::string("a\0\xE9", 3));
  }
  EXPECT_EQ(platform.files["out"], std::string("first \r\n\r\na\0\xE9\r\n", 15));
  EXPECT_EQ(result.Examine(), 0);
}

TEST(TextWriter, WriteFailureIsPendingAndStopsWriting) {
  FakePlatform platform;
  platform.write_failures["out"] = 101;
  PendingResult result;
  int code = 0;
  TextWriter writer(platform.Create("out", &code), &result);
  for (int i = 0; i < 10000; ++i) writer.WriteLine("a line of text that fills the buffer");
  writer.Close();
  EXPECT_EQ(result.Examine(), 101);
  EXPECT_EQ(platform.files["out"], "");
}

TEST(TextWriter, AbandonedLinesNeverReachTheFile) {
  FakePlatform platform;
  PendingResult result;
  int code = 0;
  TextWriter writer(platform.Create("out", &code), &result);
  writer.WriteLine("not wanted after all");
  writer.Abandon();
  writer.WriteLine("nor this");
  writer.Close();
  EXPECT_EQ(platform.files["out"], "");
  EXPECT_EQ(result.Examine(), 0);
}

}  // namespace
}  // namespace plumo
