// plumo --watch, run for real: readers are other processes, and stops are signals and
// --stop.

#include <signal.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "platform/platform.h"
#include "tests/rotator_e2e_fixture.h"
#include "tests/sanitizers.h"

namespace plumo {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

const std::string kSixEntries =
    Lines({"[Header]", "-- ", "Ada Lovelace", ";", "[Body]", ";", "one", ";", "two", ";", "three",
           ";", "four", ";", "five", ";", "six", "and more", ";"});
const std::string kSixHeader = Lines({"-- ", "Ada Lovelace"});

// The entry of a whole signature, or "" for anything else.
std::string EntryOf(const std::string& signature) {
  if (!signature.starts_with(kSixHeader) || !signature.ends_with("\r\n")) return "";
  std::string entry = signature.substr(kSixHeader.size());
  return entry.empty() ? "" : entry;
}

class WatchEndToEnd : public RotatorEndToEnd {
 protected:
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
      if (WaitForFile(dir / "sig2.txt", 10)) during(pid);
      kill(static_cast<pid_t>(pid), SIGTERM);
    };
    return RunProgram(PLUMO_EXE, options);
  }

  // A reader as a mail client is one: another program that opens, reads and closes.
  std::string Cat(const std::string& name = "sig.txt") {
    RunOptions options = UserRunIn(dir.path().string());
    options.arguments = {name};
    return RunProgram("/bin/cat", options).standard_output;
  }

  // Waits up to ten seconds for the file to hold something other than `old`.
  std::string Changed(const std::string& old, const std::string& name = "sig.txt") {
    const auto deadline = steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      std::string now = dir.Read(name);
      if ((now != old && !now.empty()) || steady_clock::now() > deadline) return now;
      std::this_thread::sleep_for(milliseconds(20));
    }
  }

  // Cats sig.txt `count` times, each after the last read brought a new signature.
  std::vector<std::string> ReadInTurn(int count) {
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) {
      const std::string read = Cat();
      entries.push_back(EntryOf(read));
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
  EXPECT_EQ(distinct.size(), 6u);
  EXPECT_FALSE(distinct.count("")) << "every read is a whole signature";
  EXPECT_TRUE(ClientNeverStarted());
}

TEST_F(WatchEndToEnd, AnEntryAddedBetweenReadsComesWithinTheRound) {
  std::vector<std::string> entries;
  ProgramRun run = Watch([&](long) {
    const std::string first = Cat();
    Changed(first);
    WriteStore(Lines({"SigFile=sig.txt", "Sig2File=sig2.txt"}),
               kSixEntries + Lines({"seven", ";"}));
    std::this_thread::sleep_for(milliseconds(100));
    // What stood in the file when the store was edited, then the rest of the round.
    entries = ReadInTurn(7);
  });
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_NE(std::find(entries.begin() + 1, entries.end(), Lines({"seven"})), entries.end());
}

TEST_F(WatchEndToEnd, ARemovedStoreIsReportedOnceAndRotationResumesWhenItIsBack) {
  std::string kept, after_restore;
  ProgramRun run = Watch([&](long) {
    const std::string store = dir.Read("Plumo.ini");
    std::filesystem::remove(dir / "Plumo.ini");
    kept = Cat();
    std::this_thread::sleep_for(milliseconds(1500));
    Cat();
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_EQ(dir.Read("sig.txt"), kept) << "the last whole signature stays";
    dir.Write("Plumo.ini.new", store);
    std::filesystem::rename(dir / "Plumo.ini.new", dir / "Plumo.ini");
    after_restore = Changed(kept);
  });
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_NE(EntryOf(after_restore), "");
  EXPECT_NE(after_restore, kept);
  EXPECT_EQ(run.standard_error,
            "Plumo 2.1 " + std::string(kCopyrightNotice) + "\n" + kStoreMissing);
}

TEST_F(WatchEndToEnd, ATerminatingSignalEndsItWithExitZeroAndNoNewFileLeft) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    ProgramRun run = Watch([&](long pid) {
      // Readers and a signal while a new signature may be in the making.
      for (int i = 0; i < 5; ++i) {
        Cat();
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
    std::filesystem::create_symlink(dir / "Plumo.ini", other / "Plumo.ini");
    RunOptions options = UserRunIn(other.path().string());
    options.arguments = {"--watch"};
    through_link = RunProgram(PLUMO_EXE, options);
    const std::string before = Cat();
    read_after = Changed(before);
    EXPECT_NE(read_after, before) << "the first watcher goes on";
  });
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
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
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  }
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
    while (steady_clock::now() < end) {
      const std::string read = dir.Read("sig.txt");
      if (EntryOf(read).empty()) torn.push_back(read);
      if (read != last) ++changes;
      last = read;
    }
    memory_at_end = ResidentKib(pid);
  });
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(torn.empty()) << torn.size() << " reads were not whole, first: " << torn[0];
  EXPECT_LE(changes, seconds + 1);
  EXPECT_GE(changes, 2) << "a reader that never pauses still gets new signatures";
  if (!kUnderAddressSanitizer) {
    EXPECT_LE(memory_at_end, memory_at_start + 256) << "from " << memory_at_start << " KiB";
  }
}

TEST_F(WatchEndToEnd, StopEndsTheWatcherAndSaysWhenNoneRuns) {
  ProgramRun stop;
  ProgramRun run = Watch([&](long) { stop = RunWith({"--watch", "--stop"}); });
  EXPECT_EQ(stop.exit_code, 0) << stop.standard_error;
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(LeftBehind(dir.path()).empty());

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
    seen = platform->WatcherRuns(store) && platform->WatcherRuns(store);
    stop = RunWith({"--watch", "--stop"});
  });
  EXPECT_TRUE(seen);
  EXPECT_EQ(stop.exit_code, 0) << "the watcher ran on after the looks: " << stop.standard_error;
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_FALSE(platform->WatcherRuns(store));
}

TEST_F(WatchEndToEnd, AStoreThatCannotBeUsedAtStartEndsItWithTheRunsMessage) {
  std::filesystem::remove(dir / "Plumo.ini");
  ExpectFailure(RunWith({"--watch"}), kStoreMissing);
}

}  // namespace
}  // namespace plumo
