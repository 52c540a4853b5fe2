// What every platform must do alike with real files.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/scratch_directory.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

class PlatformTest : public ::testing::Test {
 protected:
  std::string Path(const fs::path& relative) const { return (dir.path() / relative).string(); }

  std::unique_ptr<Platform> platform = MakeSystemPlatform();
  ScratchDirectory dir;
};

TEST_F(PlatformTest, OpenAndCreateFailuresHaveTheirDosCodes) {
  fs::create_directory(dir / "sub");
  struct Case {
    bool create;
    std::string path;
    int code;
  } cases[] = {
      {false, Path("missing"), 2}, {false, Path(fs::path("no") / "missing"), 3},
      {false, Path("sub"), 5},     {true, Path(fs::path("no") / "new"), 3},
      {true, Path("sub"), 5},
  };
  for (const Case& c : cases) {
    int code = 0;
    auto file = c.create ? platform->Create(c.path, &code) : platform->OpenForReading(c.path, &code);
    EXPECT_EQ(file, nullptr) << c.path;
    EXPECT_EQ(code, c.code) << c.path;
  }
}

TEST_F(PlatformTest, OrdinaryFileIsAFileThere) {
  dir.Write("file", "");
  fs::create_directory(dir / "sub");
  EXPECT_TRUE(platform->IsOrdinaryFile(dir / "file"));
  EXPECT_FALSE(platform->IsOrdinaryFile(dir / "sub"));
  EXPECT_FALSE(platform->IsOrdinaryFile(dir / "missing"));
}

TEST_F(PlatformTest, ReplaceTakesThePlaceInOneStepAndLeavesNothingBeside) {
  dir.Write("store", "old");
  Replacement replacement;
  int code = 0;
  auto file = platform->CreateBeside(dir / "store", Placement::kBesideTarget, &replacement, &code);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Write("new"), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(dir.Read("store"), "old");
  EXPECT_EQ(platform->Replace(replacement), 0);
  EXPECT_EQ(dir.Read("store"), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(PlatformTest, CreateReplacesAFileEntirely) {
  dir.Write("sig", std::string(10000, 'o'));
  int code = 0;
  auto file = platform->Create(dir / "sig", &code);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Write("short"), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(dir.Read("sig"), "short");
}

TEST_F(PlatformTest, WorkingDirectoryAndClock) {
  auto old = fs::current_path();
  fs::current_path(dir.path());
  std::optional<std::string> directory = platform->WorkingDirectory();
  fs::current_path(old);
  ASSERT_TRUE(directory);
  EXPECT_TRUE(fs::equivalent(*directory, dir.path()));
  ClockReading now = platform->TimeOfDay();
  EXPECT_TRUE(now.hours >= 0 && now.hours < 24 && now.minutes >= 0 && now.minutes < 60 &&
              now.seconds >= 0 && now.seconds < 61 && now.hundredths >= 0 && now.hundredths < 100);
}

}  // namespace
}  // namespace plumo
