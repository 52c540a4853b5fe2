// What every platform must do alike with real files.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/program_folder.h"
#include "tests/read_only_standard_output.h"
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
  for (Placement placement :
       {Placement::kBesideTarget, Placement::kBesideTargetOrInPlace, Placement::kBesideName}) {
    dir.Write("store", "old");
    Replacement replacement;
    int code = 0;
    auto file = platform->CreateBeside(dir / "store", placement, &replacement, &code);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(fs::path(replacement.temp_path).filename().string().starts_with("store.plumo-"))
        << replacement.temp_path;
    EXPECT_TRUE(fs::equivalent(fs::path(replacement.temp_path).parent_path(), dir.path()));
    EXPECT_EQ(file->Write("new"), 0);
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(dir.Read("store"), "old");
    EXPECT_EQ(platform->Replace(replacement), 0);
    EXPECT_EQ(dir.Read("store"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
}

TEST_F(PlatformTest, EveryNewFileBesideHasANameOfItsOwn) {
  dir.Write("sig", "old");
  Replacement first, second;
  int code = 0;
  auto a = platform->CreateBeside(dir / "sig", Placement::kBesideTarget, &first, &code);
  auto b = platform->CreateBeside(dir / "sig", Placement::kBesideTarget, &second, &code);
  ASSERT_TRUE(a && b);
  EXPECT_NE(first.temp_path, second.temp_path);
  a->Close();
  b->Close();
  platform->Remove(first.temp_path);
  Discard(*platform, second);
  EXPECT_EQ(dir.Read("sig"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(PlatformTest, NewFileBesideAMissingTargetBecomesIt) {
  Replacement replacement;
  int code = 0;
  auto file =
      platform->CreateBeside(dir / "new", Placement::kBesideTargetOrInPlace, &replacement, &code);
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(replacement.in_place());
  EXPECT_EQ(file->Write("x"), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(platform->Replace(replacement), 0);
  EXPECT_EQ(dir.Read("new"), "x");
}

TEST_F(PlatformTest, WriteProtectedOrDirectoryTargetIsRefusedBeforeAnythingIsWritten) {
  dir.Write("protected", "kept");
  fs::permissions(dir / "protected", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory(dir / "sub");
  for (const char* name : {"protected", "sub"}) {
    for (Placement placement :
         {Placement::kBesideTarget, Placement::kBesideTargetOrInPlace, Placement::kBesideName}) {
      Replacement replacement;
      int code = 0;
      EXPECT_EQ(platform->CreateBeside(dir / name, placement, &replacement, &code), nullptr)
          << name;
      EXPECT_EQ(code, 5) << name;
    }
  }
  EXPECT_EQ(dir.Read("protected"), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
  fs::permissions(dir / "protected", fs::perms::owner_all);
}

TEST_F(PlatformTest, IdentityTellsFilesApartByAnyPathAndSeesChanges) {
  dir.Write("a", "one");
  dir.Write("b", "one");
  fs::create_hard_link(dir / "a", dir / "hard");
  auto a = platform->IdentityOf(dir / "a");
  ASSERT_TRUE(a);
  auto a_again = platform->IdentityOf((dir.path() / "." / "a").string());
  auto hard = platform->IdentityOf(dir / "hard");
  auto b = platform->IdentityOf(dir / "b");
  ASSERT_TRUE(a_again && hard && b);
  EXPECT_EQ(*a_again, *a);
  EXPECT_TRUE(SameFile(*hard, *a));
  EXPECT_FALSE(SameFile(*b, *a));
  EXPECT_EQ(a->size, 3u);
  dir.Write("a", "a longer text");
  auto changed = platform->IdentityOf(dir / "a");
  ASSERT_TRUE(changed);
  EXPECT_TRUE(SameFile(*changed, *a));
  EXPECT_NE(*changed, *a);
  EXPECT_FALSE(platform->IdentityOf(dir / "missing"));
}

TEST_F(PlatformTest, NamesOfOneFileAreToldByIdentity) {
  dir.Write("a", "one");
  dir.Write("b", "one");
  fs::create_hard_link(dir / "a", dir / "hard");
  const std::string spelt_again = (dir.path() / "." / "a").string();
  struct Case {
    std::string other;
    bool one_file;
  } cases[] = {{dir / "a", true},
               {spelt_again, true},
               {dir / "hard", true},
               {dir / "b", false},
               {dir / "missing", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(NameOneFile(*platform, dir / "a", c.other), c.one_file) << c.other;
    EXPECT_EQ(NameOneFile(*platform, c.other, dir / "a"), c.one_file) << c.other;
  }
  EXPECT_FALSE(NameOneFile(*platform, dir / "missing", dir / "missing"));
}

TEST_F(PlatformTest, WriteToAReadOnlyStandardOutputFails) {
  // What `plumo 1<file` gives the program: a failure to report, never "file not open".
  int code = 0;
  {
    ScopedReadOnlyStandardOutput read_only(dir / "input");
    ASSERT_TRUE(read_only.active());
    code = platform->StandardOutput()->Write("a signature\r\n");
  }
  EXPECT_NE(code, 0);
  EXPECT_NE(code, 103);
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

// The folder of the installed files: the one this test program is in, without a
// separator at its end.
TEST(ProgramFolder, HoldsTheRunningProgram) {
  std::optional<std::string> folder = ProgramFolder();
  ASSERT_TRUE(folder);
  EXPECT_TRUE(fs::is_regular_file(fs::path(*folder) / "platform_tests") ||
              fs::is_regular_file(fs::path(*folder) / "platform_tests.exe"))
      << *folder;
  EXPECT_NE(folder->back(), fs::path::preferred_separator);
}

}  // namespace
}  // namespace plumo
