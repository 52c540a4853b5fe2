#include "edits/preview.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/fake_platform.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

const std::string kPath = "/home/user/Plumo.ini";
const std::string kBody = Lines({"[Header]", "-- ", "Ada", ";", "[Body]", ";", "one", ";", "two a",
                                 "two b", ";", "three", ";"});

TEST(Preview, EntryNIsWhatPlumoWritesAndNothingIsWritten) {
  for (bool rev : {false, true}) {
    FakePlatform platform;
    platform.files[kPath] = Lines({"[Files]", "Sigs=3", rev ? "Rev=1" : "Rev=0"}) + kBody;
    const auto files_before = platform.files;
    ASSERT_EQ(PreviewSignature(platform, kPath, 2, {}), std::nullopt);
    EXPECT_EQ(platform.standard_output, rev ? Lines({"two a", "two b", "-- ", "Ada"})
                                            : Lines({"-- ", "Ada", "two a", "two b"}));
    EXPECT_EQ(platform.files, files_before) << "with Rev " << rev;
  }
}

TEST(Preview, WithoutNDrawsAsPlumoDrawsAmongTheEntriesSigsCounts) {
  std::set<std::string> seen;
  for (int second = 0; second < 60; ++second) {
    FakePlatform platform;
    platform.files[kPath] = Lines({"[Files]", "Sigs=2"}) + kBody;
    ASSERT_EQ(PreviewSignature(platform, kPath, std::nullopt, {10, 0, second, 0}), std::nullopt);
    seen.insert(platform.standard_output);
  }
  EXPECT_EQ(seen, (std::set<std::string>{Lines({"-- ", "Ada", "one"}),
                                         Lines({"-- ", "Ada", "two a", "two b"})}));
}

TEST(Preview, ReportsWhatPlumoWouldReport) {
  FakePlatform platform;
  platform.files[kPath] = Lines({"[Header]", "h", ";"});
  auto failure = PreviewSignature(platform, kPath, std::nullopt, {});
  ASSERT_NE(failure, std::nullopt);
  EXPECT_NE(failure->text.find("has no [Body] section"), std::string::npos) << failure->text;
  platform.files[kPath] = kBody;
  failure = PreviewSignature(platform, kPath, 4, {});
  ASSERT_NE(failure, std::nullopt);
  EXPECT_NE(failure->text.find("has no entry 4"), std::string::npos) << failure->text;
  EXPECT_EQ(platform.files.size(), 1u);
}

TEST(PreviewFileSystem, KeepsWritesInMemoryAndReadsThemBack) {
  FakePlatform platform;
  platform.files["real"] = "on disk";
  PreviewFileSystem memory(platform);
  int code = 0;
  memory.Create("Plumo.tmp", &code)->Write("kept");
  Replacement replacement;
  memory.CreateBeside("Plumo.tmp", Placement::kBesideName, &replacement, &code)->Write("new");
  EXPECT_EQ(memory.Replace(replacement), 0);
  char buffer[16];
  auto tmp = memory.OpenForReading("Plumo.tmp", &code);
  EXPECT_EQ(std::string(buffer, tmp->Read(buffer, sizeof buffer, &code)), "new");
  auto real = memory.OpenForReading("real", &code);
  EXPECT_EQ(std::string(buffer, real->Read(buffer, sizeof buffer, &code)), "on disk");
  EXPECT_EQ(platform.files.size(), 1u);
}

}  // namespace
}  // namespace plumo
