#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/launch_posix.h"
#include "platform/platform.h"
#include "tests/program_runner.h"
#include "tests/scratch_directory.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the length of a test.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnvironment() { Set(old_); }

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

void WriteScript(const ScratchDirectory& dir, const std::string& name, const std::string& body) {
  dir.Write(name, "#!/bin/sh\n" + body);
  fs::permissions(dir / name, fs::perms::owner_all);
}

// A script that notes its arguments, one a line, in `log`.
std::string Recorder(const std::string& log) {
  return "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log + ".part'\nmv '" + log +
         ".part' '" + log + "'\n";
}

class PosixLaunchTest : public ::testing::Test {
 protected:
  std::unique_ptr<Platform> platform = MakeSystemPlatform();
  ScratchDirectory dir;
};

TEST_F(PosixLaunchTest, StartsAProgramByPathWithoutAShell) {
  // A name full of shell syntax is one file name, never a command.
  std::string name = "mail client; touch pwned";
  WriteScript(dir, name, Recorder(dir / "log"));
  EXPECT_TRUE(platform->StartMailClient(dir / name));
  ASSERT_TRUE(WaitForFile(dir / "log", 10));
  EXPECT_EQ(dir.Read("log"), (dir / name) + "\n");
  EXPECT_FALSE(dir.Exists("pwned"));
}

TEST_F(PosixLaunchTest, StartsABareNameFromPath) {
  WriteScript(dir, "mailer", Recorder(dir / "log"));
  ScopedEnvironment path("PATH", dir.path().string() + ":/usr/bin:/bin");
  EXPECT_TRUE(platform->StartMailClient("mailer"));
  EXPECT_TRUE(WaitForFile(dir / "log", 10));
}

TEST_F(PosixLaunchTest, DocumentsAndUrlsGoToTheOpener) {
  WriteScript(dir, "xdg-open", Recorder(dir / "log"));
  dir.Write("letter.txt", "a document");
  ScopedEnvironment path("PATH", dir.path().string() + ":/usr/bin:/bin");
  for (std::string target : {dir / "letter.txt", std::string("mailto:ada@example.org")}) {
    fs::remove(dir / "log");
    EXPECT_TRUE(platform->StartMailClient(target)) << target;
    ASSERT_TRUE(WaitForFile(dir / "log", 10)) << target;
    EXPECT_EQ(dir.Read("log"), (dir / "xdg-open") + "\n" + target + "\n");
  }
}

TEST_F(PosixLaunchTest, NothingToStartIsAFailure) {
  dir.Write("letter.txt", "a document");
  ScopedEnvironment path("PATH", dir.path().string());  // no opener here
  EXPECT_FALSE(platform->StartMailClient(""));
  EXPECT_FALSE(platform->StartMailClient(dir / "missing"));
  EXPECT_FALSE(platform->StartMailClient("no-such-program-anywhere"));
  EXPECT_FALSE(platform->StartMailClient("C:\\Internet\\Eudora.exe"));
  EXPECT_FALSE(platform->StartMailClient(dir / "letter.txt"));
  EXPECT_FALSE(platform->StartMailClient("https://example.org/"));
}

TEST_F(PosixLaunchTest, CouldStartFollowsThePlanFromTheGivenDirectory) {
  WriteScript(dir, "mailer", "exit 0\n");
  dir.Write("letter.txt", "a document");
  fs::create_directory(dir / "bin");
  WriteScript(dir, "bin/on-path", "exit 0\n");
  // No opener on PATH: a document or URL still counts, as the desktop may get one.
  ScopedEnvironment path("PATH", (dir / "bin"));
  struct Case {
    std::string name;
    bool could;
  } cases[] = {
      {"mailer", true},  // not on PATH, but a program in the directory
      {"./mailer", true},
      {dir / "mailer", true},
      {"on-path", true},
      {"letter.txt", true},
      {"mailto:ada@example.org", true},
      {"missing.txt", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CouldStartDetached(c.name, dir.path().string()), c.could) << c.name;
  }
  EXPECT_FALSE(CouldStartDetached("./mailer", "/nonexistent"));
}

TEST_F(PosixLaunchTest, MessageGoesToStandardErrorAndToADialog) {
  WriteScript(dir, "zenity", Recorder(dir / "log"));
  ScopedEnvironment display("DISPLAY", ":99");
  ScopedEnvironment path("PATH", dir.path().string() + ":/usr/bin:/bin");
  testing::internal::CaptureStderr();
  platform->ShowMessage("Plumo 2.1 (c)", "first\rsecond", MessageStyle::kWarning);
  std::string error = testing::internal::GetCapturedStderr();
  EXPECT_EQ(error, "Plumo 2.1 (c)\nfirst\nsecond\n");
  ASSERT_TRUE(dir.Exists("log"));  // the dialog was waited for
  EXPECT_EQ(dir.Read("log"), (dir / "zenity") +
                                 "\n--warning\n--no-markup\n--title=Plumo 2.1 (c)\n--text=first\n"
                                 "second\n");
}

TEST_F(PosixLaunchTest, NoDialogWithoutAGraphicalSession) {
  WriteScript(dir, "zenity", Recorder(dir / "log"));
  ScopedEnvironment display("DISPLAY", std::nullopt);
  ScopedEnvironment wayland("WAYLAND_DISPLAY", std::nullopt);
  ScopedEnvironment path("PATH", dir.path().string() + ":/usr/bin:/bin");
  testing::internal::CaptureStderr();
  platform->ShowMessage("caption", "text", MessageStyle::kWarning);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "caption\ntext\n");
  EXPECT_FALSE(dir.Exists("log"));
}

}  // namespace
}  // namespace plumo
