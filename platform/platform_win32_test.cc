/*
 * Checks the Windows platform layer against the running system: file attributes, the shell, PATH,
 * pipes, processes and shortcuts. The fixture gives each test a new platform object and a scratch
 * directory; many tests then set the scene with direct Win32 calls and compare what the platform
 * reports. Some change state that the whole process shares, so the standard output handle and PATH
 * are put back within the test. The shortcut tests use a derived fixture, whose teardown deletes
 * the one file name they share.
 */
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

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
  // Where the attribute does not stop writes, the refusal expected below cannot happen, so the
  // test is skipped.
  if (!ReadOnlyIsEnforced(dir / "readonly")) GTEST_SKIP() << kReadOnlyNotEnforced;
  int code = 0;
  EXPECT_EQ(platform->Create(dir / "readonly", &code), nullptr);
  EXPECT_EQ(code, 5);
  // Windows does not delete a read-only file, so the attribute is cleared before the folder is
  // cleaned up.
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
  // The log is awaited in the scratch directory, so this comes before the client starts.
  SetCurrentDirectoryA(dir.path().string().c_str());
  EXPECT_TRUE(platform->StartMailClient(NativePath(RECORDING_CLIENT_EXE)));
  ASSERT_TRUE(WaitForFile(dir / "mail-client.log", 20));
  // With the first log gone, the second wait can only be met by a log written after the document
  // is opened.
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
  // A decoy in the working directory. The folder "first" stays empty, so the search has to go on
  // to "second".
  dir.Write("mailer.exe", "");
  dir.Write("second\\mailer.exe", "");
  char old_path[32767];
  const DWORD old_size = GetEnvironmentVariableA("PATH", old_path, sizeof old_path);
  const std::string path = (dir / "first") + ";" + (dir / "second");
  SetEnvironmentVariableA("PATH", path.c_str());
  SetCurrentDirectoryA(dir.path().string().c_str());
  EXPECT_EQ(platform->ProgramOnPath("mailer"), dir / "second\\mailer.exe");
  EXPECT_EQ(platform->ProgramOnPath("no-such-mailer"), std::nullopt);
  // From the working directory this would lead to an existing second\mailer.exe, yet a name with a
  // folder in it is not looked up.
  EXPECT_EQ(platform->ProgramOnPath("second\\mailer"), std::nullopt);
  SetEnvironmentVariableA("PATH", old_size > 0 && old_size < sizeof old_path ? old_path : nullptr);
}

TEST_F(Win32PlatformTest, WriteIntoAPipeWithoutReaderIsABrokenPipe) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  // With the only read end closed, a write to the other end fails.
  CloseHandle(read_end);
  HANDLE standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, write_end);
  int code = platform->StandardOutput()->Write("nobody reads this");
  // Restored before write_end is closed, so that the standard handle does not name a closed one.
  SetStdHandle(STD_OUTPUT_HANDLE, standard_output);
  CloseHandle(write_end);
  EXPECT_EQ(code, result_code::kBrokenPipe);
}

// Windows refuses to replace a file that any handle holds open, as the watcher's brief
// look at a store just written beside does: the replacement waits it out.
TEST_F(Win32PlatformTest, AStoreHeldOpenForAMomentIsStillReplaced) {
  dir.Write("Plumo.ini", "old");
  // The reader shares reading, writing and deletion, so its open handle alone is what stands in
  // the way.
  HANDLE reader = CreateFileA((dir / "Plumo.ini").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // The thread closes the handle after 300 ms while Commit runs on the test's own thread, so
  // Commit has to outlast the first refusals.
  std::thread release([reader] {
    Sleep(300);
    CloseHandle(reader);
  });
  ReplacingFile store(*platform, dir / "Plumo.ini", Placement::kBesideTarget);
  store.Write("new");
  const int code = store.Commit();
  // No assertion that returns early may stand between the thread's start and this join: destroying
  // a joinable std::thread ends the process.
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
  // Polls up to 1000 times with 10 ms between, about ten seconds. A program still running then
  // leaves status empty, which fails the comparison with 3.
  for (int i = 0; i < 1000 && !status; ++i) {
    status = program->ExitStatus();
    if (!status) Sleep(10);
  }
  EXPECT_EQ(status, 3);
  EXPECT_FALSE(platform->StartOnItsOwn(dir / "missing.exe", {"missing"}, &code));
  EXPECT_EQ(code, result_code::kFileNotFound);
  EXPECT_TRUE(platform->StartupFolder());
}

// The real Startup folder, which Wine's next start runs: a name of this run's own, a
// program that is not there, and removed whatever the test finds.
class Win32StartupShortcutTest : public Win32PlatformTest {
 protected:
  void SetUp() override {
    std::optional<std::string> startup = platform->StartupFolder();
    ASSERT_TRUE(startup);
    fs::create_directories(*startup);
    folder = *startup;
    // The process id keeps test runs that overlap from sharing a shortcut.
    name = "plumo-test-" + std::to_string(GetCurrentProcessId()) + ".lnk";
    path = folder + "\\" + name;
  }
  void TearDown() override {
    // The path is empty when SetUp stopped at its assertion. A file the test has already removed
    // only makes the deletion fail, which is ignored.
    if (!path.empty()) DeleteFileA(path.c_str());
  }
  std::string folder, name, path;
};

// Splits with the system's own parser, to show that the quoting survives. The first word is parsed
// as a program name under different quoting rules, so the caller puts one before the arguments.
std::vector<std::string> SplitAsWindowsDoes(const std::string& command_line) {
  std::wstring wide(command_line.begin(), command_line.end());  // ASCII alone
  int count = 0;
  wchar_t** words = CommandLineToArgvW(wide.c_str(), &count);
  std::vector<std::string> split;
  for (int i = 0; i < count; ++i) split.emplace_back(words[i], words[i] + wcslen(words[i]));
  // The array and its strings are one block, released with a single LocalFree.
  LocalFree(words);
  return split;
}

TEST_F(Win32StartupShortcutTest, IsMadeWholeInTheStartupFolderAndReadBack) {
  // The space in the folder's name makes the quotes around the store necessary: without them the
  // path would split into two words.
  const std::string store = dir / "a folder\\Plumo.ini";
  const Shortcut shortcut{dir / "plumo.exe", "--watch --store \"" + store + "\"", dir / "a folder",
                          "Starts Plumo's watcher"};
  ASSERT_EQ(platform->MakeStartupShortcut(name, shortcut), 0);
  EXPECT_TRUE(platform->IsOrdinaryFile(path));
  EXPECT_TRUE(platform->LeftoversOf(path).empty());
  EXPECT_EQ(platform->ReadShortcut(path), shortcut);
  EXPECT_EQ(SplitAsWindowsDoes("plumo " + shortcut.arguments),
            (std::vector<std::string>{"plumo", "--watch", "--store", store}));

  Shortcut other = shortcut;
  other.arguments = "--watch";
  ASSERT_EQ(platform->MakeStartupShortcut(name, other), 0);  // in the first one's place
  EXPECT_EQ(platform->ReadShortcut(path), other);

  platform->Remove(path);
  EXPECT_EQ(platform->KindOf(path), FileSystem::Kind::kNothing);
}

TEST_F(Win32StartupShortcutTest, IsMadeOnlyInTheStartupFolderAndReadOnlyFromAShortcut) {
  const Shortcut shortcut{dir / "plumo.exe", "--watch", dir.path().string(), ""};
  // In turn: a name that climbs out of the folder, a whole path elsewhere, and a plain name that
  // does not end in .lnk.
  for (const std::string& outside :
       {std::string("..\\") + name, dir / name, std::string("plumo-test.txt")}) {
    EXPECT_EQ(platform->MakeStartupShortcut(outside, shortcut), result_code::kAccessDenied)
        << outside;
  }
  EXPECT_FALSE(fs::exists(dir / name));
  dir.Write("not-a-shortcut.lnk", "plain text");
  EXPECT_FALSE(platform->ReadShortcut(dir / "not-a-shortcut.lnk"));
  EXPECT_FALSE(platform->ReadShortcut(dir / "missing.lnk"));
}

}  // namespace
}  // namespace plumo
