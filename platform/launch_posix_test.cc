#include "platform/launch_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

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

// The opener's exit status says whether a browser has the page; one still running after
// the wait has started a browser that keeps it.
TEST_F(PosixLaunchTest, TheBrowsersOpenerIsJudgedByItsExitStatus) {
  dir.Write("page.html", "<p>page</p>");
  const struct {
    std::string script;  // empty: no opener at all
    bool opened;
    std::string reason;
  } kCases[] = {
      {Recorder(dir / "log") + "exit 0\n", true, ""},
      {"exit 3\n", false, "xdg-open found no program to open it with"},
      {"exit 4\n", false, "the browser could not be started"},
      {"exit 1\n", false, "xdg-open ended with exit status 1"},
      {"exec sleep 5\n", true, ""},
      {"", false, "xdg-open is not installed"},
  };
  for (const auto& [script, opened, expected] : kCases) {
    fs::remove(dir / "xdg-open");
    if (!script.empty()) WriteScript(dir, "xdg-open", script);
    // Without the system's folders, where an opener may be installed, when there is none.
    ScopedEnvironment path("PATH", dir.path().string() + (script.empty() ? "" : ":/usr/bin:/bin"));
    std::string reason;
    EXPECT_EQ(OpenWithDesktop(dir / "page.html", 300, &reason), opened) << script;
    EXPECT_EQ(reason, expected) << script;
  }
  EXPECT_EQ(dir.Read("log"), (dir / "xdg-open") + "\n" + (dir / "page.html") + "\n");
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
      {"./mailer", true},   {dir / "mailer", true},           {"on-path", true},
      {"letter.txt", true}, {"mailto:ada@example.org", true}, {"missing.txt", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CouldStartDetached(c.name, dir.path().string()), c.could) << c.name;
  }
  EXPECT_FALSE(CouldStartDetached("./mailer", "/nonexistent"));
}

// What a started program found on entry: its dispositions, mask and session as cp
// copies them from its own /proc/self/status (a shell would unblock signals first), and
// its standard input as a script reads it.
struct Inherited {
  uint64_t ignored = 0, blocked = 0;
  bool own_session = false;
  std::string input;

  bool Ignores(int signal_number) const { return ignored >> (signal_number - 1) & 1; }
};

Inherited ProbeInheritance(const ScratchDirectory& dir, const StartOptions& options) {
  fs::remove(dir / "status");
  fs::remove(dir / "input");
  EXPECT_EQ(
      WaitForExit(StartProgram("/bin/cp", {"cp", "/proc/self/status", dir / "status"}, options)),
      0);
  WriteScript(dir, "probe", "readlink /proc/$$/fd/0 > '" + (dir / "input") + "'\n");
  EXPECT_EQ(WaitForExit(StartProgram(dir / "probe", {"probe"}, options)), 0);
  Inherited inherited;
  std::istringstream lines(dir.Read("status"));
  std::string key, value, pid;
  while (lines >> key >> value) {
    if (key == "SigIgn:") inherited.ignored = std::stoull(value, nullptr, 16);
    if (key == "SigBlk:") inherited.blocked = std::stoull(value, nullptr, 16);
    if (key == "Pid:") pid = value;
    if (key == "NSsid:") inherited.own_session = value == pid;
    std::getline(lines, value);
  }
  std::istringstream(dir.Read("input")) >> inherited.input;
  return inherited;
}

// Sets this process's disposition of a signal for the length of a test.
class ScopedDisposition {
 public:
  ScopedDisposition(int signal_number, void (*handler)(int)) : signal_(signal_number) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_, &action, &old_);
  }
  ~ScopedDisposition() { sigaction(signal_, &old_, nullptr); }

 private:
  int signal_;
  struct sigaction old_;
};

void Ignore(int) {}

class ScopedBlocked {
 public:
  explicit ScopedBlocked(int signal_number) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~ScopedBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

TEST_F(PosixLaunchTest, AStartedProgramInheritsWhatItShouldAndNothingElse) {
  // This process ignores SIGPIPE (the platform set that), was started ignoring SIGHUP
  // as under nohup, catches SIGTERM and blocks SIGUSR1, as a watcher blocks signals.
  ScopedDisposition hangup(SIGHUP, SIG_IGN);
  ScopedDisposition terminate(SIGTERM, Ignore);
  ScopedBlocked user(SIGUSR1);
  struct Case {
    StartOptions options;
    bool ignores_hangup;
    bool own_session;
    bool input_from_null;
  } cases[] = {
      {{}, true, false, true},
      {{.own_session = true}, true, true, true},
      {{.input_from_null = false}, true, false, false},
      {{.default_interrupts = true}, false, false, true},
  };
  char own_input[4096] = {};
  ASSERT_GT(readlink("/proc/self/fd/0", own_input, sizeof own_input - 1), 0);
  for (const Case& c : cases) {
    Inherited inherited = ProbeInheritance(dir, c.options);
    SCOPED_TRACE(dir.Read("status"));
    EXPECT_FALSE(inherited.Ignores(SIGPIPE));
    EXPECT_EQ(inherited.Ignores(SIGHUP), c.ignores_hangup);
    EXPECT_EQ(inherited.blocked, 0u);
    EXPECT_EQ(inherited.own_session, c.own_session);
    EXPECT_EQ(inherited.input, c.input_from_null ? "/dev/null" : own_input);
  }
}

TEST_F(PosixLaunchTest, ThisProgramCatchesNoSignalTheChildLeavesCaught) {
  // The fixture has made the system platform, which installs this program's handlers.
  std::istringstream lines(ReadWholeFile("/proc/self/status"));
  std::string key, value;
  uint64_t caught = 0;
  while (lines >> key >> value) {
    if (key == "SigCgt:") caught = std::stoull(value, nullptr, 16);
    std::getline(lines, value);
  }
  auto bit = [](int signal_number) { return uint64_t{1} << (signal_number - 1); };
  for (int signal_number : kCaughtSignals) caught &= ~bit(signal_number);
  // A sanitizer runtime catches the faults, which only a fault in the child would raise.
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) {
    caught &= ~bit(signal_number);
  }
  EXPECT_EQ(caught, 0u);
}

TEST_F(PosixLaunchTest, AProgramThatCannotRunIsNotStarted) {
  dir.Write("plain", "not a program\n");
  dir.Write("bad-interpreter", "#!/nonexistent/shell\n");
  fs::permissions(dir / "bad-interpreter", fs::perms::owner_all);
  for (std::string program :
       {dir / "plain", dir / "bad-interpreter", dir / "missing", dir.path().string()}) {
    EXPECT_EQ(StartProgram(program, {"program"}, {}), -1) << program;
  }
}

TEST_F(PosixLaunchTest, ASearchTakesTheFirstProgramOnPathThatRuns) {
  fs::create_directories(dir / "first");
  fs::create_directories(dir / "second");
  dir.Write("first/tool", "not a program\n");
  WriteScript(dir, "second/tool", "printf '%s' \"$0 $1\" > '" + (dir / "log") + "'\n");
  ScopedEnvironment path("PATH",
                         (dir / "first") + ":" + (dir / "missing") + ":" + (dir / "second"));
  EXPECT_EQ(WaitForExit(StartProgram("tool", {"tool", "argument"}, {.search_path = true})), 0);
  EXPECT_EQ(dir.Read("log"), (dir / "second/tool") + " argument");
  EXPECT_EQ(StartProgram("no-such-tool", {"no-such-tool"}, {.search_path = true}), -1);
}

// A path saved in a store names the same program wherever plumo later starts: a relative
// folder of PATH, which names another place in each working directory, is passed over.
TEST_F(PosixLaunchTest, ProgramOnPathIsAWholePathFromTheFirstFolderThatRunsIt) {
  for (const char* folder : {"relative", "first", "second", "third"}) {
    fs::create_directories(dir / folder);
  }
  WriteScript(dir, "relative/mailer", "exit 0\n");
  dir.Write("first/mailer", "not a program\n");
  WriteScript(dir, "second/mailer", "exit 0\n");
  WriteScript(dir, "third/mailer", "exit 0\n");
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  ScopedEnvironment path(
      "PATH", "relative::" + (dir / "first") + ":" + (dir / "second") + ":" + (dir / "third"));
  EXPECT_EQ(platform->ProgramOnPath("mailer"), dir / "second/mailer");
  EXPECT_EQ(platform->ProgramOnPath("no-such-mailer"), std::nullopt);
  EXPECT_EQ(platform->ProgramOnPath("relative/mailer"), std::nullopt);
  EXPECT_EQ(platform->ProgramOnPath(""), std::nullopt);
  ScopedEnvironment only_relative("PATH", "relative");
  EXPECT_EQ(platform->ProgramOnPath("mailer"), std::nullopt);
  fs::current_path(before);
}

TEST_F(PosixLaunchTest, MessageGoesToStandardErrorAndToADialog) {
  WriteScript(dir, "zenity", Recorder(dir / "log"));
  ScopedEnvironment display("DISPLAY", ":99");
  ScopedEnvironment path("PATH", dir.path().string() + ":/usr/bin:/bin");
  // Not as a service, which shows no dialog.
  ScopedEnvironment invocation("INVOCATION_ID", std::nullopt);
  ScopedEnvironment journal("JOURNAL_STREAM", std::nullopt);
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

namespace plumo {
namespace {

// Waits up to ten seconds for a program of its own to end.
std::optional<int> EndOf(StartedProgram& program) {
  for (int i = 0; i < 1000; ++i) {
    if (std::optional<int> status = program.ExitStatus()) return status;
    usleep(10 * 1000);
  }
  return std::nullopt;
}

TEST_F(PosixLaunchTest, AProgramOfItsOwnGetsNothingOfThisOneButItsArguments) {
  // A descriptor not marked close-on-exec, as Asio leaves its sockets.
  const int inherited = dup(1);
  ASSERT_GE(inherited, 3);
  const std::string log = dir / "log";
  WriteScript(dir, "own",
              "exec > '" + log +
                  ".part'\n"
                  "ps -o sid= -p $$ | tr -d ' '\n"
                  "readlink /proc/$$/fd/0 /proc/$$/fd/2\n"
                  "ls /proc/$$/fd | sort -n | tr '\\n' ' '\n"
                  "printf '\\n%s\\n' \"$1\"\n"
                  "mv '" +
                  log + ".part' '" + log +
                  "'\n"
                  "exit 7\n");
  int code = 0;
  std::unique_ptr<StartedProgram> program =
      platform->StartOnItsOwn(dir / "own", {"own", "a b; c"}, &code);
  ASSERT_TRUE(program) << code;
  EXPECT_EQ(EndOf(*program), 7);
  close(inherited);
  std::istringstream lines(dir.Read("log"));
  std::string sid, input, error, descriptors, argument;
  std::getline(lines, sid);
  std::getline(lines, input);
  std::getline(lines, error);
  std::getline(lines, descriptors);
  std::getline(lines, argument);
  EXPECT_NE(sid, std::to_string(getsid(0)));
  EXPECT_EQ(input, "/dev/null");
  EXPECT_EQ(error, "/dev/null");
  // 0 to 2, and the descriptor ls itself reads /proc through.
  EXPECT_EQ(descriptors.find(" " + std::to_string(inherited) + " "), std::string::npos)
      << descriptors;
  EXPECT_EQ(argument, "a b; c");
}

TEST_F(PosixLaunchTest, AProgramOfItsOwnThatIsNotThereIsSaidSo) {
  int code = 0;
  EXPECT_FALSE(platform->StartOnItsOwn("no-such-program-anywhere", {"x"}, &code));
  EXPECT_EQ(code, 2);
  EXPECT_FALSE(platform->StartOnItsOwn(dir / "missing", {"x"}, &code));
  EXPECT_NE(code, 0);
  std::unique_ptr<StartedProgram> on_path = platform->StartOnItsOwn("true", {"true"}, &code);
  ASSERT_TRUE(on_path);
  EXPECT_EQ(EndOf(*on_path), 0);
}

}  // namespace
}  // namespace plumo
