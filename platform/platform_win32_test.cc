#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <thread>

#include "platform/platform.h"
#include "platform/replacing_file.h"
#include "platform/result_codes.h"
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

TEST_F(Win32PlatformTest, TextLinesEndInCrLf) { EXPECT_EQ(platform->LineEnd(), "\r\n"); }

TEST_F(Win32PlatformTest, ReadOnlyFileCannotBeCreated) {
  dir.Write("readonly", "x");
  SetFileAttributesA((dir / "readonly").c_str(), FILE_ATTRIBUTE_READONLY);
  if (!ReadOnlyIsEnforced(dir / "readonly")) GTEST_SKIP() << kReadOnlyNotEnforced;
  int code = 0;
  EXPECT_EQ(platform->Create(dir / "readonly", &code), nullptr);
  EXPECT_EQ(code, 5);
  SetFileAttributesA((dir / "readonly").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32PlatformTest, HiddenAndSystemFilesAreNotOrdinary) {
  for (const char* name : {"plain", "hidden", "system"}) dir.Write(name, "");
  SetFileAttributesA((dir / "hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesA((dir / "system").c_str(), FILE_ATTRIBUTE_SYSTEM);
  EXPECT_TRUE(platform->IsOrdinaryFile(dir / "plain"));
  EXPECT_FALSE(platform->IsOrdinaryFile(dir / "hidden"));
  EXPECT_FALSE(platform->IsOrdinaryFile(dir / "system"));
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

// PATH's folders alone: a program in the working directory is not on PATH.
TEST_F(Win32PlatformTest, ProgramOnPathIsTheWholePathOfTheFirstExeOnPath) {
  for (const char* folder : {"first", "second"}) fs::create_directories(dir.path() / folder);
  dir.Write("mailer.exe", "");
  dir.Write("second\\mailer.exe", "");
  char old_path[32767];
  const DWORD old_size = GetEnvironmentVariableA("PATH", old_path, sizeof old_path);
  const std::string path = (dir / "first") + ";" + (dir / "second");
  SetEnvironmentVariableA("PATH", path.c_str());
  SetCurrentDirectoryA(dir.path().string().c_str());
  EXPECT_EQ(platform->ProgramOnPath("mailer"), dir / "second\\mailer.exe");
  EXPECT_EQ(platform->ProgramOnPath("no-such-mailer"), std::nullopt);
  EXPECT_EQ(platform->ProgramOnPath("second\\mailer"), std::nullopt);
  SetEnvironmentVariableA("PATH", old_size > 0 && old_size < sizeof old_path ? old_path : nullptr);
}

TEST_F(Win32PlatformTest, WriteIntoAPipeWithoutReaderIsABrokenPipe) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  CloseHandle(read_end);
  HANDLE standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, write_end);
  int code = platform->StandardOutput()->Write("nobody reads this");
  SetStdHandle(STD_OUTPUT_HANDLE, standard_output);
  CloseHandle(write_end);
  EXPECT_EQ(code, result_code::kBrokenPipe);
}

// Windows refuses to replace a file that any handle holds open, as the watcher's brief
// look at a store just written beside does: the replacement waits it out.
TEST_F(Win32PlatformTest, AStoreHeldOpenForAMomentIsStillReplaced) {
  dir.Write("Plumo.ini", "old");
  HANDLE reader = CreateFileA((dir / "Plumo.ini").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  std::thread release([reader] {
    Sleep(300);
    CloseHandle(reader);
  });
  ReplacingFile store(*platform, dir / "Plumo.ini", Placement::kBesideTarget);
  store.Write("new");
  const int code = store.Commit();
  release.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(dir.Read("Plumo.ini"), "new");
}

TEST_F(Win32PlatformTest, AProgramOfItsOwnRunsDetachedAndReportsItsEnd) {
  int code = 0;
  std::unique_ptr<StartedProgram> program =
      platform->StartOnItsOwn("cmd", {"cmd", "/c", "exit 3"}, &code);
  ASSERT_TRUE(program) << code;
  std::optional<int> status;
  for (int i = 0; i < 1000 && !status; ++i) {
    status = program->ExitStatus();
    if (!status) Sleep(10);
  }
  EXPECT_EQ(status, 3);
  EXPECT_FALSE(platform->StartOnItsOwn(dir / "missing.exe", {"missing"}, &code));
  EXPECT_EQ(code, result_code::kFileNotFound);
  EXPECT_TRUE(platform->StartupFolder());
}

}  // namespace
}  // namespace plumo
