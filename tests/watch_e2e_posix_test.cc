// plumo --watch, run for real: readers are other processes, and stops are signals and
// --stop.

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/platform.h"
#include "platform/watcher_socket_posix.h"
#include "tests/other_user.h"
#include "tests/rotator_e2e_fixture.h"
#include "tests/sanitizers.h"
#include "tests/unwritable_directory.h"

namespace plumo {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A line holding just ";" closes the header and each entry. The sixth entry has two lines, "six"
// and "and more", so an entry of several lines is rotated along with the short ones.
const std::string kSixEntries =
    Lines({"[Header]", "-- ", "Ada Lovelace", ";", "[Body]", ";", "one", ";", "two", ";", "three",
           ";", "four", ";", "five", ";", "six", "and more", ";"});
const std::string kSixHeader = Lines({"-- ", "Ada Lovelace"});

// The entry of a whole signature, or "" for anything else.
std::string EntryOf(const std::string& signature) {
  // A read cut off inside the header fails the first test, and one cut off inside a line fails the
  // second, so a torn file gives "". The signature "-- ", "Ada Lovelace", "two" gives "two" with
  // its CR LF.
  if (!signature.starts_with(kSixHeader) || !signature.ends_with("\r\n")) return "";
  std::string entry = signature.substr(kSixHeader.size());
  return entry.empty() ? "" : entry;
}

// Reading a signature file is what asks the watcher for the next entry, so the order of reads and
// pauses in these tests decides how many rotations take place. A read added for a mere check can
// change the outcome.
class WatchEndToEnd : public RotatorEndToEnd {
 protected:
  // Watch takes the appearance of sig2.txt as the sign that the watcher is up, so a test that
  // writes a store of its own and then calls Watch has to keep a Sig2File that lands there.
  void SetUp() override {
    WriteStore(Lines({"SigFile=sig.txt", "Sig2File=sig2.txt"}), kSixEntries);
  }

  // Runs plumo --watch; `during` runs once the signature files are there, and then the
  // watcher gets SIGTERM unless `during` ended it.
  ProgramRun Watch(const std::function<void(long pid)>& during,
                   std::vector<std::string> extra = {}) {
    RunOptions options = UserRunIn(dir.path().string());
    options.arguments = {"--watch"};
    options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
    options.time_limit_seconds = 120;
    options.while_running = [&](long pid) {
      // If the file does not come within ten seconds, `during` is skipped and the variables it
      // would have filled keep their initial values. The signal below is still sent, so the
      // watcher need not run on to its time limit.
      if (WaitForFile(dir / "sig2.txt", 10)) during(pid);
      kill(static_cast<pid_t>(pid), SIGTERM);
    };
    return RunProgram(PLUMO_EXE, options);
  }

  // A reader as a mail client is one: another program that opens, reads and closes.
  std::string Cat(const std::string& name = "sig.txt") {
    // The reader starts in the store's folder, so `name` is relative to it. The path is looked up
    // anew for each call, which matters in the tests that remove the folder and restore it.
    RunOptions options = UserRunIn(dir.path().string());
    options.arguments = {name};
    return RunProgram("/bin/cat", options).standard_output;
  }

  // Waits up to ten seconds for the file to hold something other than `old`.
  std::string Changed(const std::string& old, const std::string& name = "sig.txt") {
    const auto deadline = steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      std::string now = dir.Read(name);
      // An empty read counts as no change, so a file that is missing or not yet filled is not
      // taken for a new signature. With `old` as "" this waits for the first content. After the
      // deadline the last read is returned even if it equals `old`, so callers compare the two
      // themselves.
      if ((now != old && !now.empty()) || steady_clock::now() > deadline) return now;
      std::this_thread::sleep_for(milliseconds(20));
    }
  }

  void WatchStoresFolderRemovedAndRestored(const std::string& folder);

  // Cats sig.txt `count` times, each after the last read brought a new signature.
  std::vector<std::string> ReadInTurn(int count) {
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) {
      const std::string read = Cat();
      entries.push_back(EntryOf(read));
      // Without this wait the next cat could read the same signature twice. After the last read
      // there is nothing to wait for: a count of 6 makes six reads and five waits.
      if (i + 1 < count) Changed(read);
    }
    return entries;
  }
};

TEST_F(WatchEndToEnd, EveryReadBringsAnotherEntryUntilAllWereUsed) {
  std::vector<std::string> entries;
  ProgramRun run = Watch([&](long) {
    EXPECT_EQ(dir.Read("sig.txt"), dir.Read("sig2.txt")) << "both files hold one entry";
    entries = ReadInTurn(6);
  });
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(run.standard_error, "");
  std::set<std::string> distinct(entries.begin(), entries.end());
  // A repeated entry would leave fewer than six in the set. A torn read would add "" and could
  // still bring the size to six, which is why "" is looked for separately.
  EXPECT_EQ(distinct.size(), 6u);
  EXPECT_FALSE(distinct.count("")) << "every read is a whole signature";
  EXPECT_TRUE(ClientNeverStarted());
}

TEST_F(WatchEndToEnd, AnEntryAddedBetweenReadsComesWithinTheRound) {
  std::vector<std::string> entries;
  ProgramRun run = Watch([&](long) {
    // This read and the change it brings put a round under way before the store is edited, so the
    // new entry has to join a round that has already begun.
    const std::string first = Cat();
    Changed(first);
    WriteStore(Lines({"SigFile=sig.txt", "Sig2File=sig2.txt"}),
               kSixEntries + Lines({"seven", ";"}));
    // Gives the watcher a moment to notice the edited store before the next read asks for a
    // rotation.
    std::this_thread::sleep_for(milliseconds(100));
    // What stood in the file when the store was edited, then the rest of the round.
    entries = ReadInTurn(7);
  });
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  // The search starts at the second read, because the first returns what was in the file before
  // "seven" was in the store.
  EXPECT_NE(std::find(entries.begin() + 1, entries.end(), Lines({"seven"})), entries.end());
}

TEST_F(WatchEndToEnd, ARemovedStoreIsReportedOnceAndRotationResumesWhenItIsBack) {
  std::string kept, after_restore;
  ProgramRun run = Watch([&](long) {
    const std::string store = dir.Read("Plumo.ini");
    std::filesystem::remove(dir / "Plumo.ini");
    kept = Cat();
    // A new signature comes at most once a second, so a pause of 1.5 seconds leaves room for the
    // rotation asked for by the read to be tried and to fail. The second read and pause make it
    // fail again, which must not be reported again.
    std::this_thread::sleep_for(milliseconds(1500));
    Cat();
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_EQ(dir.Read("sig.txt"), kept) << "the last whole signature stays";
    dir.Write("Plumo.ini.new", store);
    // The store is written under another name and then renamed, so the watcher finds either no
    // store or a complete one, not a half-written one.
    std::filesystem::rename(dir / "Plumo.ini.new", dir / "Plumo.ini");
    after_restore = Changed(kept);
  });
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_NE(EntryOf(after_restore), "");
  EXPECT_NE(after_restore, kept);
  // The whole of standard error is compared, so a second report of the same missing store would
  // fail the test just as a missing report would.
  EXPECT_EQ(run.standard_error,
            "Plumo 2.1 " + std::string(kCopyrightNotice) + "\n" + kStoreMissing);
}

TEST_F(WatchEndToEnd, ATerminatingSignalEndsItWithExitZeroAndNoNewFileLeft) {
  // From the second signal on, sig2.txt is left from the pass before, so Watch's wait no longer
  // shows that the new watcher is up. The pauses between the reads below give it that time.
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    ProgramRun run = Watch([&](long pid) {
      // Readers and a signal while a new signature may be in the making.
      for (int i = 0; i < 5; ++i) {
        Cat();
        // The pauses grow from 0 to 1000 ms, 2.5 seconds in all, so the reads fall at different
        // points of the watcher's one-second pace before the signal arrives.
        std::this_thread::sleep_for(milliseconds(250 * i));
      }
      kill(static_cast<pid_t>(pid), signal_number);
    });
    EXPECT_EQ(run.exit_code, 0) << "signal " << signal_number << ": " << run.standard_error;
    EXPECT_TRUE(LeftBehind(dir.path()).empty()) << "signal " << signal_number;
    EXPECT_NE(EntryOf(dir.Read("sig.txt")), "");
  }
}

TEST_F(WatchEndToEnd, ASecondWatcherOfTheStoreIsRefused) {
  ProgramRun second, through_link;
  std::string read_after;
  ProgramRun run = Watch([&](long) {
    second = RunWith({"--watch"});
    ScratchDirectory other;
    // The other folder holds nothing but a link to the store. A refusal there shows that watchers
    // are told apart by the store itself and not by the folder they were started in.
    std::filesystem::create_symlink(dir / "Plumo.ini", other / "Plumo.ini");
    RunOptions options = UserRunIn(other.path().string());
    options.arguments = {"--watch"};
    through_link = RunProgram(PLUMO_EXE, options);
    const std::string before = Cat();
    read_after = Changed(before);
    EXPECT_NE(read_after, before) << "the first watcher goes on";
  });
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  // Both the second start in the same folder and the one through the link must fail with the same
  // message.
  for (const ProgramRun* refused : {&second, &through_link}) {
    EXPECT_EQ(refused->exit_code, 1);
    EXPECT_NE(refused->standard_error.find("A watcher already keeps"), std::string::npos)
        << refused->standard_error;
  }
}

long ResidentKib(long pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The line looks like "VmRSS:    5120 kB". Six characters are skipped, and atol passes over
    // the blanks and stops at the unit, which gives 5120.
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  }
  // Reached when the process is gone or its status has no such line.
  return -1;
}

TEST_F(WatchEndToEnd, AReaderInATightLoopSeesWholeSignaturesAtMostOneNewPerSecond) {
  std::vector<std::string> torn;
  std::set<std::string> seen;
  int changes = 0;
  long memory_at_start = -1, memory_at_end = -1;
  const auto seconds = 10;
  ProgramRun run = Watch([&](long pid) {
    Cat();  // one rotation first, so that the start's memory includes what one costs
    Changed(dir.Read("sig.txt"));
    memory_at_start = ResidentKib(pid);
    std::string last = dir.Read("sig.txt");
    const auto end = steady_clock::now() + std::chrono::seconds(seconds);
    // The loop reads in this process without a pause, since starting a cat for each read would
    // slow it down. It compares neighbouring reads, so `changes` counts new signatures and not
    // reads.
    while (steady_clock::now() < end) {
      const std::string read = dir.Read("sig.txt");
      if (EntryOf(read).empty()) torn.push_back(read);
      if (read != last) ++changes;
      last = read;
    }
    memory_at_end = ResidentKib(pid);
  });
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  // The message is evaluated only when the check fails, so torn[0] is not touched while the vector
  // is empty.
  EXPECT_TRUE(torn.empty()) << torn.size() << " reads were not whole, first: " << torn[0];
  // Ten seconds at one new signature a second allow ten changes, and one more may already be due
  // when the loop starts, which makes 11.
  EXPECT_LE(changes, seconds + 1);
  EXPECT_GE(changes, 2) << "a reader that never pauses still gets new signatures";
  // AddressSanitizer holds freed memory back for a while, so the resident size grows there even
  // when nothing leaks.
  if (!kUnderAddressSanitizer) {
    EXPECT_LE(memory_at_end, memory_at_start + 256) << "from " << memory_at_start << " KiB";
  }
}

TEST_F(WatchEndToEnd, StopEndsTheWatcherAndSaysWhenNoneRuns) {
  ProgramRun stop;
  // Watch sends its SIGTERM after this as well, and the watcher would exit with 0 for that too. It
  // is the exit code of the --stop run that shows the stop was made by request.
  ProgramRun run = Watch([&](long) { stop = RunWith({"--watch", "--stop"}); });
  EXPECT_EQ(stop.exit_code, 0) << stop.standard_error;
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(LeftBehind(dir.path()).empty());

  // Watch has returned, so the watcher is gone, and the same command now has to fail.
  ProgramRun none = RunWith({"--watch", "--stop"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.standard_error.find("No watcher runs for this store."), std::string::npos)
      << none.standard_error;
}

// plumo-edit gui asks whether a watcher runs by the watcher's own mark; asking does not
// stop it.
TEST_F(WatchEndToEnd, AskingWhetherAWatcherRunsLeavesItRunning) {
  std::unique_ptr<Platform> platform = MakeSystemPlatform();
  const std::string store = dir / "Plumo.ini";
  bool seen = false;
  ProgramRun stop;
  ProgramRun run = Watch([&](long) {
    // Asked twice in a row, because a first look that stopped the watcher could still answer true
    // itself. The --stop that follows succeeds only if the watcher outlived both looks.
    seen = platform->WatcherRuns(store) && platform->WatcherRuns(store);
    stop = RunWith({"--watch", "--stop"});
  });
  EXPECT_TRUE(seen);
  EXPECT_EQ(stop.exit_code, 0) << "the watcher ran on after the looks: " << stop.standard_error;
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  // The mark must not outlive the watcher, or an ended one would still be reported as running.
  EXPECT_FALSE(platform->WatcherRuns(store));
}

TEST_F(WatchEndToEnd, AStoreThatCannotBeUsedAtStartEndsItWithTheRunsMessage) {
  std::filesystem::remove(dir / "Plumo.ini");
  // Run directly and not through Watch: no signature file will appear to wait for, and the watcher
  // is expected to end by itself.
  ExpectFailure(RunWith({"--watch"}), kStoreMissing);
}

// A FIFO as a signature file: one without a reader is refused at once, by a run and by
// the watcher; one whose reader never reads holds the write, and SIGTERM still ends it.
TEST_F(WatchEndToEnd, AFifoAsSignatureFileNeverMakesItDeaf) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  WriteStore(Lines({"SigFile=fifo", "Sig2File=sig2.txt"}), kSixEntries);
  // The empty list is a plain run and the other one a watcher. The size printed on failure, 0 or
  // 1, tells which of them it was.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--watch"}}) {
    RunOptions options = UserRunIn(dir.path().string());
    options.arguments = arguments;
    options.time_limit_seconds = 10;
    const ProgramRun run = RunProgram(PLUMO_EXE, options);
    EXPECT_EQ(run.exit_code, 1) << arguments.size() << ": " << run.standard_error;
    EXPECT_NE(run.standard_error.find(kWriteFailure), std::string::npos) << run.standard_error;
  }

  // A reader that never reads, and a signature longer than the pipe holds.
  std::string long_entry;
  // 4000 lines of 72 bytes make 288,000 bytes, far more than the 64 KiB a Linux pipe holds by
  // default, so the write cannot finish while nobody reads.
  for (int i = 0; i < 4000; ++i) long_entry += std::string(70, 'x') + "\r\n";
  WriteStore(Lines({"SigFile=fifo", "Sig2File=sig2.txt"}),
             Lines({"[Header]", ";", "[Body]", ";"}) + long_entry + Lines({";"}));
  // O_NONBLOCK lets the open return although nobody writes yet. A plain open would wait for a
  // writer, and the watcher that would be one is started further down by this same thread.
  const int reader = open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RunOptions options = UserRunIn(dir.path().string());
  options.arguments = {"--watch"};
  options.time_limit_seconds = 10;
  steady_clock::time_point signalled;
  options.while_running = [&](long pid) {
    // Half a second for the watcher to start and get stuck in its write to the FIFO, so that the
    // signal meets it there.
    std::this_thread::sleep_for(milliseconds(500));
    signalled = steady_clock::now();
    kill(static_cast<pid_t>(pid), SIGTERM);
  };
  const ProgramRun held = RunProgram(PLUMO_EXE, options);
  const auto took = steady_clock::now() - signalled;
  close(reader);
  // 128 + 15 = 143, and not the 0 of a watcher that is stopped while no write is held up.
  EXPECT_EQ(held.exit_code, 128 + SIGTERM) << held.standard_error;
  EXPECT_LT(took, std::chrono::seconds(5)) << "SIGTERM waited for the FIFO's reader";
  EXPECT_TRUE(LeftBehind(dir.path()).empty());
}

TEST_F(WatchEndToEnd, AFifoWithAReaderIsWrittenAtStartAndStopStillWorks) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  WriteStore(Lines({"SigFile=fifo", "Sig2File=sig2.txt"}), kSixEntries);
  // Held open for the watcher's whole life: it gives the FIFO a reader when the watcher starts,
  // and it keeps the written bytes in the pipe until they are read below. The signature is short
  // enough to fit without anyone reading.
  const int reader = open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ProgramRun stop;
  ProgramRun run = Watch([&](long) { stop = RunWith({"--watch", "--stop"}); });
  char got[256];
  // Any byte at all shows that the signature was written. The text itself is not compared.
  EXPECT_GT(read(reader, got, sizeof got), 0) << "the start's signature";
  close(reader);
  EXPECT_EQ(stop.exit_code, 0) << stop.standard_error;
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
}

// A desktop whose dialog program never returns: a watcher shows it without waiting,
// once per failure, and under systemd not at all.
TEST_F(WatchEndToEnd, ADialogThatNeverClosesHoldsNothingUp) {
  ScratchDirectory bin;
  const std::string shown = bin / "shown";
  bin.Write("zenity",
            "#!/bin/sh\necho $$ >>'" + shown + "'\nexec sleep 300 </dev/null >/dev/null 2>&1\n");
  chmod((bin / "zenity").c_str(), 0755);
  auto on_desktop = [&](RunOptions options) {
    options.environment["DISPLAY"] = ":97";
    options.environment["PATH"] = bin.path().string() + ":/usr/bin:/bin";
    options.environment["INVOCATION_ID"] = std::nullopt;
    options.environment["JOURNAL_STREAM"] = std::nullopt;
    return options;
  };
  auto end_dialogs = [&] {
    std::ifstream pids(shown);
    for (long pid; pids >> pid;) kill(static_cast<pid_t>(pid), SIGKILL);
  };
  // Each dialog adds one line with its process id, so the ids are counted. With no log file the
  // loop does not run and the count is 0.
  auto dialogs = [&] {
    std::ifstream pids(shown);
    int count = 0;
    for (long pid; pids >> pid;) ++count;
    return count;
  };

  RunOptions options = on_desktop(UserRunIn(dir.path().string()));
  options.arguments = {"--watch"};
  options.time_limit_seconds = 60;
  std::string after_restore;
  int shown_while_failing = 0;
  steady_clock::time_point signalled;
  options.while_running = [&](long pid) {
    ASSERT_TRUE(WaitForFile(dir / "sig2.txt", 10));
    const std::string store = dir.Read("Plumo.ini");
    std::filesystem::remove(dir / "Plumo.ini");
    for (int i = 0; i < 3; ++i) {  // three rotations fail, one failure
      Cat();
      // Longer than the one second between rotations, so that each of the three reads gets an
      // attempt of its own.
      std::this_thread::sleep_for(milliseconds(1200));
    }
    shown_while_failing = dialogs();
    dir.Write("Plumo.ini.new", store);
    std::filesystem::rename(dir / "Plumo.ini.new", dir / "Plumo.ini");
    const std::string kept = dir.Read("sig.txt");
    // The rotations asked for earlier have failed, so a fresh read asks for one now that the store
    // is back.
    Cat();
    after_restore = Changed(kept);
    EXPECT_NE(after_restore, kept) << "rotation goes on with the dialog still open";
    signalled = steady_clock::now();
    kill(static_cast<pid_t>(pid), SIGTERM);
  };
  const ProgramRun run = RunProgram(PLUMO_EXE, options);
  const auto took = steady_clock::now() - signalled;
  // Done ahead of the checks, since the sleeps would otherwise stay for up to five minutes after
  // the test.
  end_dialogs();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(shown_while_failing, 1);
  // The dialog sleeps for 300 seconds, so a watcher that waited for it on its way out would go far
  // beyond this limit.
  EXPECT_LT(took, std::chrono::seconds(5));

  // Started by systemd, whose journal gets standard error: no dialog at all.
  std::filesystem::remove(shown);
  // A store without any entry makes both a plain run and a watcher fail at once, which gives each
  // a failure to report.
  WriteStore(Lines({"SigFile=sig.txt"}), Lines({"[Header]", ";"}));
  RunOptions service = on_desktop(UserRunIn(dir.path().string()));
  service.environment["INVOCATION_ID"] = "0123456789abcdef0123456789abcdef";
  service.time_limit_seconds = 10;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--watch"}}) {
    service.arguments = arguments;
    ExpectFailure(RunProgram(PLUMO_EXE, service), kNoBody);
  }
  end_dialogs();
  EXPECT_EQ(dialogs(), 0);
}

// Two paths to one store, a moved folder and a bind mount, meet one watcher, and
// --stop by the other path stops it.
TEST_F(WatchEndToEnd, EveryPathToTheStoreMeetsOneWatcher) {
  ScratchDirectory outer;
  const std::filesystem::path home = outer.path() / "store";
  std::filesystem::create_directory(home);
  // The store moves into a subfolder, which can be renamed and mounted while the scratch folder
  // around it stays in place.
  std::filesystem::rename(dir / "Plumo.ini", home / "Plumo.ini");
  const std::filesystem::path mount_point = outer.path() / "mounted";
  std::filesystem::create_directory(mount_point);
  // Mounting needs rights that a container or an ordinary user may lack. A refusal is remembered
  // and leaves out just the checks that need the mount.
  const bool mounted = mount(home.c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr) == 0;
  auto run_in = [](const std::filesystem::path& where, std::vector<std::string> arguments) {
    RunOptions options = UserRunIn(where.string());
    options.arguments = std::move(arguments);
    options.time_limit_seconds = 30;
    return RunProgram(PLUMO_EXE, options);
  };
  RunOptions options = UserRunIn(home.string());
  options.arguments = {"--watch"};
  options.time_limit_seconds = 60;
  ProgramRun second_by_mount, stop_by_moved_path;
  options.while_running = [&](long pid) {
    ASSERT_TRUE(WaitForFile((home / "sig2.txt").string(), 10));
    // A bind mount shows the same folder by a second path with no link to resolve, so comparing
    // resolved paths would not reveal that it is the same store.
    if (mounted) second_by_mount = run_in(mount_point, {"--watch"});
    const std::filesystem::path moved = outer.path() / "moved";
    // The folder is renamed under the running watcher, so the path it was started with no longer
    // leads to the store when --stop comes by the new one.
    std::filesystem::rename(home, moved);
    stop_by_moved_path = run_in(moved, {"--watch", "--stop"});
    std::filesystem::rename(moved, home);
    // A stop that failed leaves the watcher running, and the signal ends it without waiting for
    // the 60-second limit.
    if (stop_by_moved_path.exit_code != 0) kill(static_cast<pid_t>(pid), SIGTERM);
  };
  const ProgramRun run = RunProgram(PLUMO_EXE, options);
  // Has to come before `outer` is destroyed, as a folder that is still a mount point cannot be
  // removed.
  if (mounted) umount(mount_point.c_str());
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(stop_by_moved_path.exit_code, 0) << stop_by_moved_path.standard_error;
  // Placed after the checks on the moved folder, so those count even where the mount was refused.
  if (!mounted) GTEST_SKIP() << "mount --bind is not allowed here: the moved folder alone";
  EXPECT_EQ(second_by_mount.exit_code, 1);
  EXPECT_NE(second_by_mount.standard_error.find("A watcher already keeps"), std::string::npos)
      << second_by_mount.standard_error;
}

TEST_F(WatchEndToEnd, AKilledWatchersSocketIsReplacedAndASuspendedOneIsNamed) {
  // SIGKILL gives the watcher no chance to clean up, so its socket stays behind for the next one
  // to deal with.
  ProgramRun killed = Watch([&](long pid) { kill(static_cast<pid_t>(pid), SIGKILL); });
  EXPECT_EQ(killed.exit_code, 128 + SIGKILL);
  std::filesystem::remove(dir / "sig2.txt");  // so that Watch waits for the new watcher

  ProgramRun stop;
  std::string pid_text;
  ProgramRun run = Watch([&](long pid) {
    pid_text = std::to_string(pid);
    // A suspended process still holds its listening socket, so --stop can find the watcher but
    // gets no answer and has to give up by itself.
    kill(static_cast<pid_t>(pid), SIGSTOP);
    stop = RunWith({"--watch", "--stop"});
    // Needed before Watch sends SIGTERM: a suspended process does not act on that signal until it
    // is continued.
    kill(static_cast<pid_t>(pid), SIGCONT);
  });
  EXPECT_EQ(run.exit_code, 0) << "the watcher started beside the killed one's socket: "
                              << run.standard_error;
  EXPECT_EQ(stop.exit_code, 1);
  EXPECT_NE(stop.standard_error.find("(pid " + pid_text + ") does not answer"), std::string::npos)
      << stop.standard_error;
}

// Listens on each socket address given, the abstract ones written "@name" and the others
// open to all, accepts
// every connection and appends what it receives to the log; it never answers.
const char kSquatter[] = R"(
import os, select, socket, sys
log, listeners, clients = sys.argv[1], [], []
for address in sys.argv[2:]:
    s = socket.socket(socket.AF_UNIX)
    if address.startswith('@'):
        s.bind('\0' + address[1:])
    else:
        os.makedirs(os.path.dirname(address), exist_ok=True)
        s.bind(address)
        os.chmod(address, 0o777)
    s.listen(64)
    listeners.append(s)
open(log + '.ready', 'w').close()
while True:
    ready, _, _ = select.select(listeners + clients, [], [])
    for s in ready:
        if s in listeners:
            clients.append(s.accept()[0])
        else:
            data = s.recv(100)
            if data:
                with open(log, 'ab') as f: f.write(data)
            else:
                clients.remove(s)
)";

// Another user binds the watcher's old name, and the name it would have in a runtime
// folder that user gave it: the watcher starts anyway, --stop stops only the real one
// and never claims a stop it did not make, and asking whether it runs does not wait.
TEST_F(WatchEndToEnd, ASquatterNeitherBlocksNorReceivesTheWatchersStop) {
  OtherUser squatter;
  if (!squatter.made()) GTEST_SKIP() << kNoOtherUser;
  ScratchDirectory lair;
  // The folder now belongs to the other user, and -1 leaves its group alone. Mode 0755 still lets
  // everyone in, so the programs can reach the sockets there.
  chown(lair.path().c_str(), squatter.uid(), static_cast<gid_t>(-1));
  chmod(lair.path().c_str(), 0755);
  const std::string log = lair / "received";
  const std::string store = std::filesystem::canonical(dir / "Plumo.ini").string();
  // The canonical path begins with a slash, so it follows the user id directly, as in
  // "@plumo-watch/0/tmp/x/Plumo.ini". The "@" tells the script to bind an abstract address.
  const std::string old_name = "@plumo-watch/" + std::to_string(geteuid()) + store;
  const std::string runtime_name = lair / ("plumo/" + *WatcherSocketNameOf(store));

  RunOptions victim = UserRunIn(dir.path().string());
  victim.environment["XDG_RUNTIME_DIR"] = lair.path().string();
  victim.time_limit_seconds = 30;
  auto plumo = [&](std::vector<std::string> arguments) {
    RunOptions options = victim;
    options.arguments = std::move(arguments);
    return RunProgram(PLUMO_EXE, options);
  };
  ProgramRun watcher, stop, stop_again;
  // The initial values are the wrong answers, so the checks fail if the innermost function never
  // gets to ask.
  bool seen_running = false, seen_after = true;
  steady_clock::duration asking{};
  RunOptions squatting;
  squatting.time_limit_seconds = 90;
  // The runs are nested: the squatter lasts longest, the watcher runs while it listens, and the
  // questions are asked while the watcher runs. That way both names are taken before the watcher
  // starts.
  squatting.while_running = [&](long squatter_pid) {
    // The script creates this file once all its sockets are listening. Starting the watcher
    // earlier could let it take a name first.
    ASSERT_TRUE(WaitForFile(log + ".ready", 10));
    RunOptions options = victim;
    options.arguments = {"--watch"};
    options.while_running = [&](long) {
      if (!WaitForFile(dir / "sig2.txt", 10)) return;
      // WatcherRuns is called in the test's own process, so the variable has to be set here too
      // and not just in the options of the programs. It is removed again so that later tests do
      // not look in this folder.
      setenv("XDG_RUNTIME_DIR", lair.path().c_str(), 1);
      std::unique_ptr<Platform> platform = MakeSystemPlatform();
      const auto before = steady_clock::now();
      seen_running = platform->WatcherRuns(store);
      asking = steady_clock::now() - before;
      stop = plumo({"--watch", "--stop"});
      seen_after = platform->WatcherRuns(store);
      unsetenv("XDG_RUNTIME_DIR");
    };
    watcher = RunProgram(PLUMO_EXE, options);
    // The real watcher has ended and the squatter still listens, so a --stop that trusted whoever
    // holds the name would report success here.
    stop_again = plumo({"--watch", "--stop"});
    // The script loops forever, so it has to be ended from here.
    kill(static_cast<pid_t>(squatter_pid), SIGTERM);
  };
  squatter.Run("/usr/bin/python3", {"-c", kSquatter, log, old_name, runtime_name}, squatting);

  EXPECT_EQ(watcher.exit_code, 0) << "the watcher started and was stopped: "
                                  << watcher.standard_error;
  EXPECT_EQ(stop.exit_code, 0) << stop.standard_error;
  EXPECT_TRUE(seen_running);
  EXPECT_LT(asking, std::chrono::seconds(2)) << "asking waited on the squatter";
  EXPECT_FALSE(seen_after);
  EXPECT_EQ(stop_again.exit_code, 1);
  EXPECT_NE(stop_again.standard_error.find("No watcher runs for this store."), std::string::npos)
      << stop_again.standard_error;
  // The script creates the log with the first byte it receives, so a missing file means that
  // nothing was sent. A bare connection would leave no trace in it.
  EXPECT_FALSE(std::filesystem::exists(log)) << "the squatter received " << lair.Read("received");
}

// The user's own socket folder with another user's socket in it (only root can put one
// there): --stop sends it nothing, says so and fails, and the page's check says no.
TEST_F(WatchEndToEnd, StopBelievesOnlyAWatcherOfTheUsersOwn) {
  OtherUser user;
  if (!user.made()) GTEST_SKIP() << kNoOtherUser;
  ScratchDirectory runtime;
  std::filesystem::create_directory(runtime.path() / "plumo");
  // Both folders belong to the user and are closed to others, so the folders themselves give no
  // ground for refusal. What is left to tell is the owner of the socket inside.
  for (const auto& folder : {runtime.path(), runtime.path() / "plumo"}) {
    chown(folder.c_str(), user.uid(), static_cast<gid_t>(-1));
    chmod(folder.c_str(), 0700);
  }
  // The other user has to be able to enter the store's folder and find the store there.
  chmod(dir.path().c_str(), 0755);
  const std::string store = std::filesystem::canonical(dir / "Plumo.ini").string();
  const std::string log = runtime / "received";
  ProgramRun stop;
  RunOptions squatting;  // as root
  // No watcher is started in this test. The script runs as root and takes the very name at which
  // the user's --stop will look for one.
  squatting.arguments = {"-c", kSquatter, log, runtime / ("plumo/" + *WatcherSocketNameOf(store))};
  squatting.time_limit_seconds = 60;
  squatting.while_running = [&](long squatter_pid) {
    ASSERT_TRUE(WaitForFile(log + ".ready", 10));
    RunOptions options = UserRunIn(dir.path().string());
    options.environment["XDG_RUNTIME_DIR"] = runtime.path().string();
    options.time_limit_seconds = 30;
    // Run as the other user, for whom the root-owned socket is a stranger's.
    stop = user.Run(PLUMO_EXE, {"--watch", "--stop"}, options);
    kill(static_cast<pid_t>(squatter_pid), SIGTERM);
  };
  RunProgram("/usr/bin/python3", squatting);
  EXPECT_EQ(stop.exit_code, 1);
  EXPECT_NE(stop.standard_error.find("another user's program"), std::string::npos)
      << stop.standard_error;
  EXPECT_FALSE(std::filesystem::exists(log))
      << "the squatter received " << runtime.Read("received");
}

ino_t InodeOf(const std::string& path) {
  struct stat info;
  // 0 stands for a path that cannot be examined, so a caller comparing two results has to rule it
  // out first.
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::string FolderGone(const std::string& path) {
  // The complete report with its line end, so that comparing it with the whole of standard error
  // also rules out a second one.
  return "The folder of " + path + " is gone: plumo --watch goes on once it is back.\n";
}

// Removed, then restored from a copy, as from a backup: a new folder by the old name.
void RemoveAndRestore(const std::filesystem::path& folder) {
  const std::filesystem::path backup = folder.string() + ".backup";
  std::filesystem::copy(folder, backup, std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(folder);
  // Time for the watcher to notice that the folder is gone. Put back at once, the folder might be
  // missed as gone, and the report the tests expect would not come.
  std::this_thread::sleep_for(milliseconds(300));
  // The backup lies beside the folder, so a rename is enough and the folder is back with all its
  // files in one step.
  std::filesystem::rename(backup, folder);
}

TEST_F(WatchEndToEnd, AFolderRemovedAndRestoredIsWatchedAgain) {
  std::filesystem::create_directory(dir / "sigs");
  // The second file stays in the store's folder, so removing "sigs" takes away one signature file
  // and leaves the store and the other in place.
  WriteStore(Lines({"SigFile=sigs/sig.txt", "Sig2File=sig2.txt"}), kSixEntries);
  std::string restored, read_after;
  ProgramRun run = Watch([&](long) {
    const std::string before = dir.Read("sigs/sig.txt");
    RemoveAndRestore(dir / "sigs");
    restored = Changed(before, "sigs/sig.txt");
    read_after = Cat("sigs/sig.txt");
    EXPECT_NE(Changed(read_after, "sigs/sig.txt"), read_after) << "its reads rotate again";
  });
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_NE(EntryOf(restored), "") << "a signature in the restored folder";
  EXPECT_EQ(run.standard_error, FolderGone("sigs/sig.txt"));
}

// The watcher's working directory is gone: the store's folder is known by its path, and
// entered again once it is back, for signature files named relative to it.
TEST_F(WatchEndToEnd, TheStoresFolderRemovedAndRestoredIsWatchedAgain) {
  // The first pass names the signature files by full path and the second by bare names, which
  // depend on the watcher's working directory.
  for (const std::string& folder : {dir.path().string() + "/", std::string()}) {
    SCOPED_TRACE(folder.empty() ? "relative names" : "full paths");
    WatchStoresFolderRemovedAndRestored(folder);
  }
}

void WatchEndToEnd::WatchStoresFolderRemovedAndRestored(const std::string& folder) {
  // Left from the pass before, these files would make Watch go ahead before the new watcher has
  // written anything.
  std::filesystem::remove(dir / "sig.txt");
  std::filesystem::remove(dir / "sig2.txt");
  WriteStore(Lines({"SigFile=" + folder + "sig.txt", "Sig2File=" + folder + "sig2.txt"}),
             kSixEntries);
  std::string after_restore;
  ProgramRun run = Watch([&](long) {
    RemoveAndRestore(dir.path());
    // What the backup held, until the watcher writes anew.
    const std::string restored = dir.Read("sig.txt");
    after_restore = Changed(restored);
    EXPECT_NE(after_restore, restored);
    const std::string read = Cat();
    EXPECT_NE(Changed(read), read) << "its reads rotate again";
  });
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_NE(EntryOf(after_restore), "");
  // One line end means one report: the loss of the folder is told once, although the store and
  // both signature files went with it.
  EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1)
      << run.standard_error;
  EXPECT_TRUE(run.standard_error.starts_with("The folder of ")) << run.standard_error;
}

// While the store's folder is gone, its inode is soon another folder's: that folder's
// store is not taken for this one. Once the folder is back, --stop there finds the
// watcher, which knows the store by the new folder.
TEST_F(WatchEndToEnd, AStoresFolderWhileGoneIsNoOtherFoldersAndOnceBackItsWatcherStops) {
  const std::filesystem::path backup = dir.path().string() + ".backup";
  const std::filesystem::path other = dir.path().string() + ".other";
  ProgramRun elsewhere, stop;
  ProgramRun run = Watch([&](long) {
    std::filesystem::copy(dir.path(), backup, std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(other);  // ext4 gives it the freed inode at once
    std::filesystem::copy_file(backup / "Plumo.ini", other / "Plumo.ini");
    RunOptions options = UserRunIn(other.string());
    options.arguments = {"--watch"};
    options.time_limit_seconds = 30;
    options.while_running = [&](long pid) {
      // The result is not checked here: if the watcher was refused, its exit code and standard
      // error show it below.
      WaitForFile(other / "sig2.txt", 10);
      kill(static_cast<pid_t>(pid), SIGTERM);
    };
    // Returns once the second watcher has ended, so the two overlap while the first one's folder
    // is gone. A store mistaken for the first one's would be refused here with exit code 1.
    elsewhere = RunProgram(PLUMO_EXE, options);
    std::filesystem::rename(backup, dir.path());
    // The watcher looks for its folder once a second, and writes once it is back.
    Changed(dir.Read("sig.txt"));
    options = UserRunIn(dir.path().string());
    options.arguments = {"--watch", "--stop"};
    // The options are reused, and the function set above would otherwise run again and send
    // SIGTERM to the --stop run.
    options.while_running = nullptr;
    // The watcher may need a moment before it can be found by the new folder, so --stop is tried
    // every 200 ms until it succeeds or ten seconds have passed.
    for (const auto deadline = steady_clock::now() + std::chrono::seconds(10);;) {
      stop = RunProgram(PLUMO_EXE, options);
      if (stop.exit_code == 0 || steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(milliseconds(200));
    }
  });
  std::filesystem::remove_all(other);
  EXPECT_EQ(elsewhere.exit_code, 0) << elsewhere.standard_error;
  EXPECT_EQ(elsewhere.standard_error, "");
  EXPECT_EQ(stop.exit_code, 0) << stop.standard_error;
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
}

TEST_F(WatchEndToEnd, ANewSigFileIsWrittenAtOnceAndItsReadsRotate) {
  std::string first;
  std::string old_after;
  ProgramRun run = Watch([&](long) {
    // Sig2File stays the same, so the edit changes one signature file and drops sig.txt.
    WriteStore(Lines({"SigFile=new.txt", "Sig2File=sig2.txt"}), kSixEntries);
    ASSERT_TRUE(WaitForFile(dir / "new.txt", 10));
    first = Changed("", "new.txt");
    const std::string old = dir.Read("sig.txt");
    Cat("new.txt");
    EXPECT_NE(Changed(first, "new.txt"), first) << "its reads rotate";
    Cat("sig.txt");
    // A rotation comes within about a second of a read, so 1.5 seconds is enough for the file to
    // have changed if its reads still counted.
    std::this_thread::sleep_for(milliseconds(1500));
    old_after = dir.Read("sig.txt");
    EXPECT_EQ(old_after, old) << "the old file is no longer kept fresh";
  });
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_NE(EntryOf(first), "");
  EXPECT_EQ(run.standard_error, "");
}

// In the store's folder, and in a folder of its own, which only reads were watched in.
TEST_F(WatchEndToEnd, ASignatureFileReplacedByALinkToAnotherFolderIsFollowed) {
  std::filesystem::create_directory(dir / "sigs");
  for (const std::string name : {"sig.txt", "sigs/sig.txt"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove(dir / "sig2.txt");
    WriteStore(Lines({"SigFile=" + name, "Sig2File=sig2.txt"}), kSixEntries);
    ScratchDirectory other;
    std::string linked;
    ProgramRun run = Watch([&](long) {
      // The target starts out empty, so any content found through the link was put there by the
      // watcher.
      other.Write("sig.txt", "");
      std::filesystem::create_symlink(other / "sig.txt", dir / "link.new");
      // The rename puts the link in the old file's place in one step, so the name is never missing
      // in between.
      std::filesystem::rename(dir / "link.new", dir / name);
      linked = Changed("", name);
      // Reading through the link opens a file in another folder, so several rotations in a row
      // show that reads are noticed there too.
      for (int i = 0; i < 3; ++i) {
        const std::string read = Cat(name);
        EXPECT_NE(Changed(read, name), read) << "read " << i << " through the link rotates";
      }
    });
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_NE(EntryOf(linked), "") << "the link's target was written at once";
    // A watcher that renamed a new file over the name would have replaced the link, and the target
    // would no longer be updated.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / name)) << "the link stays";
    EXPECT_EQ(run.standard_error, "");
  }
}

// Two entries: a failed rotation that spent one would give the other twice in a row.
// Every read asks for a rotation, so the test reads only where one is wanted.
TEST_F(WatchEndToEnd, AfterAWriteProtectedSpellTheNextEntryIsAnother) {
  std::filesystem::create_directory(dir / "sigs");
  WriteStore(
      Lines({"SigFile=sigs/sig.txt", "Sig2File=sig2.txt"}),
      Lines({"[Header]", "-- ", "Ada Lovelace", ";", "[Body]", ";", "one", ";", "two", ";"}));
  std::string before, after;
  bool protectable = true;
  ProgramRun run = Watch([&](long) {
    Cat("sigs/sig.txt");
    std::this_thread::sleep_for(milliseconds(2000));  // its rotation done
    {
      // Both are protected, since a signature could be put in place by a rename in the folder or
      // by writing into the file. They are released in reverse order, the file before its folder.
      UnwritableDirectory folder(dir / "sigs");
      // Opened for the flag, which is a read too: one rotation, which fails.
      UnwritableDirectory file(dir / "sigs/sig.txt");
      protectable = folder.active() && file.active();
      before = dir.Read("sigs/sig.txt");
      std::this_thread::sleep_for(milliseconds(1500));
    }
    std::this_thread::sleep_for(milliseconds(1500));
    after = dir.Read("sigs/sig.txt");
  });
  if (!protectable) GTEST_SKIP() << "this file system cannot make a file unwritable";
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_NE(EntryOf(before), "");
  EXPECT_NE(EntryOf(after), "");
  // Suppose the file holds "one" and the failed rotation was to bring "two". If the failure used
  // up "two", the next success would bring "one" again and this check would fail.
  EXPECT_NE(after, before);
  // Shows that a rotation really was tried and failed during the spell. Without one the other
  // checks would prove nothing about failures.
  EXPECT_NE(run.standard_error.find("Error#: 5"), std::string::npos) << run.standard_error;
}

#ifdef PLUMO_EDIT_EXE
// Compared by inode: reading the file would ask the watcher for a new one.
TEST_F(WatchEndToEnd, CheckingTheStoreIsNoRead) {
  ProgramRun check;
  ino_t before = 0, after = 0;
  ProgramRun run = Watch([&](long) {
    // Lets the watcher settle after its start, so that a write from the start does not fall
    // between the two looks.
    std::this_thread::sleep_for(milliseconds(500));
    before = InodeOf(dir / "sig.txt");
    RunOptions options = UserRunIn(dir.path().string());
    options.arguments = {"check"};
    check = RunProgram(PLUMO_EDIT_EXE, options);
    // Longer than the one second between rotations, so one set off by the check would have
    // replaced the file by now.
    std::this_thread::sleep_for(milliseconds(1500));
    after = InodeOf(dir / "sig.txt");
  });
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_NE(check.standard_output.find("0 errors"), std::string::npos)
      << check.standard_output << check.standard_error;
  // Two failed looks would both give 0 and pass as equal.
  EXPECT_NE(before, 0u);
  EXPECT_EQ(after, before) << "check made the watcher rotate";
}
#endif

}  // namespace
}  // namespace plumo
