#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "tests/program_runner.h"
#include "tests/scratch_directory.h"
#include "tests/windows_association.h"
#include "tests/windows_read_only.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

class Win32PlatformTest : public ::testing::Test {
 protected:
  std::unique_ptr<Platform> platform = MakeSystemPlatform();
  ScratchDirectory dir;
};

TEST_F(Win32PlatformTest, OpenAndCreateFailuresHaveTheirDosCodes) {
  dir.Write("file", "x");
  fs::create_directory(dir / "sub");
  struct Case {
    bool create;
    std::string path;
    int code;
  } cases[] = {
      {false, dir / "missing", 2},   {false, dir / "no\\missing", 3}, {false, dir / "sub", 5},
      {true, dir / "no\\new", 3},    {true, dir / "sub", 5},
  };
  for (const Case& c : cases) {
    int code = 0;
    auto file = c.create ? platform->Create(c.path, &code) : platform->OpenForReading(c.path, &code);
    EXPECT_EQ(file, nullptr) << c.path;
    EXPECT_EQ(code, c.code) << c.path;
  }
}

TEST_F(Win32PlatformTest, ReadOnlyFileCannotBeCreated) {
  dir.Write("readonly", "x");
  SetFileAttributesA((dir / "readonly").c_str(), FILE_ATTRIBUTE_READONLY);
  if (!ReadOnlyIsEnforced(dir / "readonly")) GTEST_SKIP() << kReadOnlyNotEnforced;
  int code = 0;
  EXPECT_EQ(platform->Create(dir / "readonly", &code), nullptr);
  EXPECT_EQ(code, 5);
  SetFileAttributesA((dir / "readonly").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32PlatformTest, HiddenSystemFilesAndDirectoriesAreNotOrdinary) {
  for (const char* name : {"plain", "hidden", "system"}) dir.Write(name, "");
  SetFileAttributesA((dir / "hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesA((dir / "system").c_str(), FILE_ATTRIBUTE_SYSTEM);
  fs::create_directory(dir / "sub");
  EXPECT_TRUE(platform->IsOrdinaryFile(dir / "plain"));
  EXPECT_FALSE(platform->IsOrdinaryFile(dir / "hidden"));
  EXPECT_FALSE(platform->IsOrdinaryFile(dir / "system"));
  EXPECT_FALSE(platform->IsOrdinaryFile(dir / "sub"));
  EXPECT_FALSE(platform->IsOrdinaryFile(dir / "missing"));
}

TEST_F(Win32PlatformTest, ReplaceLeavesNothingBeside) {
  dir.Write("store", "old");
  std::string temp;
  int code = 0;
  auto file = platform->CreateBeside(dir / "store", &temp, &code);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Write("new"), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(dir.Read("store"), "old");
  EXPECT_EQ(platform->Replace(temp, dir / "store"), 0);
  EXPECT_EQ(dir.Read("store"), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(Win32PlatformTest, WorkingDirectoryAndClock) {
  SetCurrentDirectoryA(dir.path().string().c_str());
  std::optional<std::string> directory = platform->WorkingDirectory();
  ASSERT_TRUE(directory);
  EXPECT_TRUE(fs::equivalent(*directory, dir.path()));
  ClockReading now = platform->TimeOfDay();
  EXPECT_TRUE(now.hours >= 0 && now.hours < 24 && now.minutes >= 0 && now.minutes < 60 &&
              now.seconds >= 0 && now.seconds < 61 && now.hundredths >= 0 && now.hundredths < 100);
}

TEST_F(Win32PlatformTest, StartsProgramsAndDocumentsThroughTheShell) {
  SetCurrentDirectoryA(dir.path().string().c_str());
  EXPECT_TRUE(platform->StartMailClient(NativePath(RECORDING_CLIENT_EXE)));
  ASSERT_TRUE(WaitForFile(dir / "mail-client.log", 20));
  fs::remove(dir / "mail-client.log");

  WindowsAssociation association(".plumodoc", NativePath(RECORDING_CLIENT_EXE));
  dir.Write("letter.plumodoc", "a document");
  EXPECT_TRUE(platform->StartMailClient(dir / "letter.plumodoc"));
  ASSERT_TRUE(WaitForFile(dir / "mail-client.log", 20));
  EXPECT_NE(dir.Read("mail-client.log").find("letter.plumodoc"), std::string::npos);
}

TEST_F(Win32PlatformTest, NothingToStartIsAFailure) {
  EXPECT_FALSE(platform->StartMailClient(dir / "missing.exe"));
  EXPECT_FALSE(platform->StartMailClient("C:\\Internet\\Eudora.exe"));
}

}  // namespace
}  // namespace plumo
