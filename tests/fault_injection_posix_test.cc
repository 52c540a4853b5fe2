// Faults injected into runs of the built programs: a store that disappears mid-run,
// kills at any moment, and inputs built to exhaust time or memory.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <thread>

#include "tests/rotator_e2e_fixture.h"
#include "tests/sanitizers.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

// Writes `repeat` copies of `unit` after `head`, without holding them in memory.
void WriteRepeated(const std::string& path, const std::string& head, const std::string& unit,
                   int64_t repeat, const std::string& tail = "") {
  std::ofstream out(path, std::ios::binary);
  out << head;
  // One block of up to 4096 units serves for all the writes, so memory stays small whatever
  // `repeat` is. With `repeat` 10000 the loop writes 4096, 4096 and then 1808 units; with 0 it
  // does not run and the file is `head` and `tail`.
  std::string block;
  for (int i = 0; i < 4096 && i < repeat; ++i) block += unit;
  int64_t per_block = std::min<int64_t>(4096, repeat);
  for (int64_t done = 0; done < repeat; done += per_block) {
    // The length is counted in whole units and the last write takes just the front of the block,
    // so the file gets exactly `repeat` units and no unit is split.
    out.write(block.data(),
              static_cast<std::streamsize>(unit.size() * std::min(per_block, repeat - done)));
  }
  out << tail;
}

// strace, which injects faults into a run of a program, where it can trace here.
std::optional<std::string> Strace() {
  // A static, so the probe runs once in the test process and later calls get the same answer. An
  // executable strace is not enough: a trial run of /bin/true shows whether tracing is permitted
  // here.
  static const std::optional<std::string> strace = []() -> std::optional<std::string> {
    const std::string path = "/usr/bin/strace";
    if (access(path.c_str(), X_OK) != 0) return std::nullopt;
    RunOptions options;
    options.wrapper = {path, "-qq", "-o", "/dev/null"};
    if (RunProgram("/bin/true", options).exit_code != 0) return std::nullopt;  // no ptrace
    return path;
  }();
  return strace;
}

constexpr const char* kNoStrace = "strace cannot trace programs here";

// Runs under strace with `arguments`, tracing the calls on `path` only when one is given.
RunOptions UnderStrace(RunOptions options, std::vector<std::string> arguments,
                       const std::string& path) {
  // Dereferences the optional, so a test must have skipped itself on an empty Strace() before it
  // gets here. -f also follows child processes and threads; -qq keeps strace's own messages out of
  // the run's standard error.
  options.wrapper = {*Strace(), "-f", "-qq"};
  options.wrapper.insert(options.wrapper.end(), arguments.begin(), arguments.end());
  if (!path.empty()) {
    options.wrapper.push_back("-P");
    options.wrapper.push_back(path);
  }
  // LeakSanitizer cannot work under ptrace: it would end the program with its own error.
  const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
  // Options already in the environment are kept, and the leak setting comes last so that it
  // overrides an earlier one. With the variable unset the value is ":detect_leaks=0", whose
  // leading colon is just a separator.
  options.environment["ASAN_OPTIONS"] =
      std::string(sanitizer_options ? sanitizer_options : "") + ":detect_leaks=0";
  return options;
}

// Runs under strace with `fault` injected ("write:signal=KILL:when=3").
RunOptions Injecting(const RunOptions& options, const std::string& fault,
                     const std::string& path = "") {
  // The call's name is the part before the first colon: "write:signal=KILL:when=3" gives "write".
  // Tracing that call alone leaves the others at their normal speed, and `when=3` hits its third
  // occurrence. The trace itself goes to /dev/null.
  const std::string call = fault.substr(0, fault.find(':'));
  return UnderStrace(options, {"-o", "/dev/null", "-e", "trace=" + call, "-e", "inject=" + fault},
                     path);
}

// How often `program` makes the call `call` (on `path`, when given) in one run.
int CountCalls(const RunOptions& options, const std::string& call, const std::string& path = "") {
  // The trace lies in a directory of its own, so it is not among the files a test checks. The
  // counted run is a real one: what it writes beside the store stays, and callers use or remove
  // it.
  ScratchDirectory trace_directory;
  const std::string trace = trace_directory / "trace";
  RunProgram(PLUMO_EXE, UnderStrace(options, {"-o", trace, "-e", "trace=" + call}, path));
  std::ifstream in(trace);
  int calls = 0;
  for (std::string line; std::getline(in, line);) {
    // Adds one for each trace line that holds the call's name and an opening parenthesis. A call
    // that strace splits in two has that text just in its first half, so it still counts once.
    calls += line.find(call + "(") != std::string::npos;
  }
  return calls;
}

// A store of three large entries, so that writing a signature takes many writes, and
// every signature it gives.
struct LargeStore {
  std::string text;
  std::set<std::string> signatures;
};

// `keys` are whole lines for [Files], put before Sigs. The header stands before the entry in each
// expected signature, so the three strings are right for a store whose keys leave that order
// alone. An entry of 15000 lines is about 870 KB.
LargeStore MakeLargeStore(const std::string& keys, int lines_per_entry) {
  const std::string header = Lines({"-- ", "Ada Lovelace"});
  LargeStore store;
  store.text = "[Files]\r\nMailClient=true\r\n" + keys + "Sigs=3\r\n[Header]\r\n" + header +
               ";\r\n[Body]\r\n;\r\n";
  for (int entry = 1; entry <= 3; ++entry) {
    std::string lines;
    for (int line = 0; line < lines_per_entry; ++line) {
      lines += "entry " + std::to_string(entry) + ", line " + std::to_string(line) +
               ": an ordinary length of signature text\r\n";
    }
    store.text += lines + ";\r\n";
    store.signatures.insert(header + lines);
  }
  return store;
}

// An old signature file larger than any new one, so that a mix of both would show.
std::string LargeOldSignature() {
  std::string old;
  // 60000 lines of 45 bytes make about 2.7 MB, some three times a signature of 15000 lines. A new
  // one written over it in place would leave old lines at the end.
  for (int line = 0; line < 60000; ++line) old += "an old signature line, to be replaced whole\r\n";
  return old;
}

// Waits up to `seconds` for process `pid` to have `path` open.
bool WaitForOpenFile(long pid, const std::string& path, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  for (;;) {
    std::error_code error;
    // The error code keeps a process that has already ended from throwing here: the listing is
    // then empty and the loop polls on to the deadline.
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
      // /proc gives the target as an absolute path with links resolved, so `path` must be spelled
      // that way to match. A descriptor closed meanwhile gives an empty path, which does not
      // match.
      if (fs::read_symlink(entry.path(), error) == path) return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The helpers come in two groups: one stages the loss of the store while a run is blocked, the
// others measure a run's peak memory against that of a small store.
class FaultInjection : public RotatorEndToEnd {
 protected:
  // Runs plumo with `rest` after the store's keys, and removes the store while the first
  // pass blocks on a FIFO as its target, whose pipe stays full until then. Gives what the
  // FIFO received.
  std::string RemoveStoreDuringTheFirstPass(const std::string& rest, ProgramRun* run) {
    EXPECT_EQ(mkfifo((dir / "sig.fifo").c_str(), 0600), 0);
    WriteStore(Lines({"SigFile=sig.fifo", "Sig2File=sig2.txt", "Rev=1"}), rest);
    // The reader has to come first: opening a FIFO for writing without blocking fails while nobody
    // reads it. O_NONBLOCK lets this open return without waiting for a writer.
    const int reader = open((dir / "sig.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    const int filler = open((dir / "sig.fifo").c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_GE(filler, 0);
    const std::string block(4096, 'f');
    size_t filled = 0;
    // Writes until the full pipe refuses more, and counts what went in, so that these bytes can be
    // told from the signature later. The run's own write then has to wait.
    for (ssize_t put; (put = write(filler, block.data(), block.size())) > 0;) filled += put;
    // The filling stays in the pipe while `reader` is open. With this end closed the run is the
    // sole writer, so its closing of the FIFO is what ends the reading below.
    close(filler);
    std::string first_signature;
    RunOptions options = UserRunIn(dir.path().string());
    options.while_running = [&](long pid) {
      // Plumo.tmp's new file is created after the store is open for the first pass.
      ASSERT_TRUE(WaitForFileNamed(dir.path(), "Plumo.tmp.plumo-", 10));
      ASSERT_TRUE(WaitForOpenFile(pid, dir / "sig.fifo", 10)) << "a reader alone would see an end";
      // The store must go before the pipe is drained: until then the first pass is held at its
      // full target and cannot move on to the second.
      fs::remove(dir / "Plumo.ini");
      // Back to blocking reads, so that an empty pipe means waiting for the run and not an error
      // that would end the loop early. The loop now ends when the run closes the FIFO.
      fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
      std::string drained;
      char buffer[4096];
      for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;)
        drained.append(buffer, got);
      // Drops the filling from the front: with 65536 bytes filled and 65600 drained, the last 64
      // are the signature. The minimum keeps substr from throwing when less than the filling came
      // back. After a failed assertion above, the result stays empty.
      first_signature = drained.substr(std::min(filled, drained.size()));
    };
    *run = RunProgram(PLUMO_EXE, options);
    close(reader);
    return first_signature;
  }
  ProgramRun RunIn(const std::string& program) {
    RunOptions options = UserRunIn(dir.path().string());
    options.measure_memory = true;
    return RunProgram(program, options);
  }
  // Peak memory of a run on the small example store, to compare large runs with.
  long BaselineMemory() {
    // A directory of its own keeps the small store apart from the files of the test that calls
    // this.
    ScratchDirectory small;
    small.Write("Plumo.ini", "[Files]\r\nMailClient=true\r\nSigFile=sig.txt\r\n" + kHeaderAndBody);
    RunOptions options;
    options.working_directory = small.path().string();
    options.measure_memory = true;
    ProgramRun run = RunProgram(PLUMO_EXE, options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_GT(run.peak_memory_kib, 0) << "no /usr/bin/time to measure with";
    return run.peak_memory_kib;
  }
  // Memory must not grow with the input: a run stays within a few MiB of a small one.
  static void ExpectConstantMemory(const ProgramRun& run, long baseline) {
    // AddressSanitizer's shadow memory and delayed frees would swamp the comparison, so it is left
    // out there. The allowance of 4096 KiB is small beside inputs of 50 to 200 MiB.
    if (!kUnderAddressSanitizer) {
      EXPECT_LT(run.peak_memory_kib, baseline + 4096);
    }
  }
};

TEST_F(FaultInjection, StoreRemovedBetweenThePassesIsReportedAtTheSecond) {
  // An unclosed last entry that no draw reaches makes the store too large to hold for
  // both passes: the second opens it again.
  std::string rest = kHeaderAndBody;
  // These 1000 lines of 100 characters, about 100 KB, come after the last separator and have none
  // of their own, so they form the entry that stays open.
  for (int i = 0; i < 1000; ++i) rest += Lines({std::string(100, 't')});
  ProgramRun run;
  const std::string first_signature = RemoveStoreDuringTheFirstPass(rest, &run);
  EXPECT_TRUE(first_signature.ends_with(kHeader)) << first_signature;
  ExpectFailure(run, IoError(2));
  // The first signature and Plumo.tmp show how far the run got; the missing second file shows that
  // the failed pass left nothing under its target's name.
  EXPECT_FALSE(dir.Exists("sig2.txt"));
  EXPECT_EQ(dir.Read("Plumo.tmp"), kHeader) << "the first pass finished";
}

TEST_F(FaultInjection, SmallStoreRemovedBetweenThePassesGivesBothFilesFromTheOneRead) {
  ProgramRun run;
  const std::string first_signature = RemoveStoreDuringTheFirstPass(kHeaderAndBody, &run);
  EXPECT_TRUE(first_signature.ends_with(kHeader)) << first_signature;
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  const std::string second = dir.Read("sig2.txt");
  // The same fixture as above but without the long tail, so the second pass succeeds with the
  // store gone. Rev=1 puts the header last, and what precedes it must be a known entry. The check
  // of the ending comes first, which keeps the subtraction of sizes from going below zero.
  EXPECT_TRUE(second.ends_with(kHeader) &&
              kEntries.count(second.substr(0, second.size() - kHeader.size())))
      << second;
  EXPECT_TRUE(ClientStarted());
}

TEST_F(FaultInjection, KilledConverterLeavesTheOldStoreOrTheNewOne) {
  const std::string old_store = Lines({"[Files]", "Sigs=1", "[Body]", ";", "the old one", ";"});
  WriteRepeated(dir / "Plumo.dat", Lines({"[Files]", "mutt", "sig.txt", "[Body]"}),
                Lines({"an entry of an ordinary length, with some words in it", ";"}), 300000);
  // The finished store, from a run to its end.
  ScratchDirectory reference;
  // An undisturbed conversion of the same data gives both the exact bytes to expect and the time
  // over which to spread the kills. It runs elsewhere so that `dir` holds no result of it.
  fs::copy_file(dir / "Plumo.dat", reference / "Plumo.dat");
  RunOptions options;
  options.working_directory = reference.path().string();
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunProgram(PLUMO1_2_EXE, options).exit_code, 0);
  auto duration = std::chrono::steady_clock::now() - started;
  const std::string new_store = reference.Read("Plumo.ini");

  int killed = 0;
  int old_kept = 0;
  const int kPoints = 30;
  for (int point = 0; point < kPoints; ++point) {
    // An earlier round may have ended with the new store in place, so each round starts from the
    // old one again.
    dir.Write("Plumo.ini", old_store);
    options.working_directory = dir.path().string();
    options.while_running = [&](long pid) {
      // Thirty points spread evenly over the measured time: point 0 kills at once, point 15
      // halfway, point 29 at 29/30 of it. Real durations vary, so the exact step that is hit does
      // too.
      std::this_thread::sleep_for(duration * point / kPoints);
      killed += kill(static_cast<pid_t>(pid), SIGKILL) == 0;
    };
    RunProgram(PLUMO1_2_EXE, options);
    std::string store = dir.Read("Plumo.ini");
    ASSERT_TRUE(store == old_store || store == new_store)
        << "kill point " << point << ": a store of " << store.size() << " bytes";
    old_kept += store == old_store;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      // The final dot spares Plumo.ini itself and takes the files named after it, so a killed
      // run's leftovers do not pile up from round to round.
      if (entry.path().filename().string().starts_with("Plumo.ini.")) fs::remove(entry.path());
    }
  }
  // Without enough signals sent, the rounds would be mere complete conversions and prove little,
  // so more than 15 of the 30 must have gone out.
  EXPECT_GT(killed, kPoints / 2);
  std::cout << killed << " kills: " << old_kept << " left the old store, " << kPoints - old_kept
            << " the new one\n";
}

TEST_F(FaultInjection, KilledRotatorLeavesTheOldSignatureOrAWholeNewOne) {
  if (!Strace()) GTEST_SKIP() << kNoStrace;
  // Both keys name the same file, so the two passes replace one target in turn, and a kill in the
  // second pass may find the first one's signature there.
  const LargeStore store = MakeLargeStore(Lines({"SigFile=sig.txt", "Sig2File=sig.txt"}), 15000);
  const std::string old = LargeOldSignature();
  dir.Write("Plumo.ini", store.text);
  dir.Write("sig.txt", old);
  const RunOptions options = UserRunIn(dir.path().string());
  // The first run makes the store's entry index, which the runs killed here use.
  ASSERT_EQ(Run(options).exit_code, 0);
  // Counted after the index exists, as the numbers must fit the runs killed below; a run that also
  // makes the index writes more.
  const int writes = CountCalls(options, "write");
  ASSERT_GT(writes, 20) << "each signature takes many writes";
  // A kill at every write of both passes, and at the steps that put each in place.
  std::vector<std::string> faults;
  // Counting from 1 to `writes` puts a kill at each write of a run. The calls in the next loop
  // come once for each pass, hence 1 and 2.
  for (int n = 1; n <= writes; ++n) faults.push_back("write:signal=KILL:when=" + std::to_string(n));
  for (const char* call : {"fchmod", "renameat2", "unlink"}) {
    for (int n = 1; n <= 2; ++n)
      faults.push_back(std::string(call) + ":signal=KILL:when=" + std::to_string(n));
  }
  int old_kept = 0;
  int new_whole = 0;
  int left_beside = 0;
  for (const std::string& fault : faults) {
    SCOPED_TRACE(fault);
    dir.Write("sig.txt", old);
    ProgramRun run = Run(Injecting(options, fault));
    // 128 + 9 = 137 shows that the fault was really injected; a run that finished before its
    // numbered call would exit with 0 and prove nothing.
    EXPECT_EQ(run.exit_code, 128 + SIGKILL);
    const std::string signature = dir.Read("sig.txt");
    ASSERT_TRUE(signature == old || store.signatures.count(signature))
        << "a signature file of " << signature.size() << " bytes";
    (signature == old ? old_kept : new_whole)++;
    for (const std::string& name : LeftBehind(dir.path())) {
      // "sig.txt.plumo-" has 14 characters, so a length of 20 means a suffix of exactly six.
      EXPECT_TRUE(name.starts_with("sig.txt.plumo-") && name.size() == 20) << name;
      fs::remove(dir / name);
      ++left_beside;
    }
  }
  std::cout << faults.size() << " kills: " << old_kept << " left the old signature, " << new_whole
            << " a whole new one; " << left_beside << " left a new file beside\n";
  // Both outcomes have to occur, or the kills missed one side of the step that puts a new file in
  // place.
  EXPECT_GT(old_kept, 0);
  EXPECT_GT(new_whole, 0);
}

// Killed runs leave their new signature files; the next run removes those a minute old,
// which no run takes, and keeps the younger ones, which may be another run's work, and
// every other name.
TEST_F(FaultInjection, ARunRemovesLeftoversOfKilledRunsOnceAMinuteOld) {
  if (!Strace()) GTEST_SKIP() << kNoStrace;
  // Every write counts, and AddressSanitizer's runtime makes writes of its own.
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's own writes would take the kills";
  const LargeStore store = MakeLargeStore(Lines({"SigFile=sig.txt", "Sig2File=sig.txt"}), 3000);
  dir.Write("Plumo.ini", store.text);
  const RunOptions options = UserRunIn(dir.path().string());
  // Each of the six kills hits an early write, while the new file is still under its temporary
  // name, so each run leaves one file and six are expected.
  for (int when = 1; when <= 6; ++when) {
    ProgramRun run = Run(Injecting(options, "write:signal=KILL:when=" + std::to_string(when)));
    ASSERT_EQ(run.exit_code, 128 + SIGKILL);
  }
  std::vector<std::string> killed = LeftBehind(dir.path());
  ASSERT_EQ(killed.size(), 6u);
  // Near misses of a leftover's name: suffixes of seven and five characters instead of six, and
  // six-character ones that belong to other targets.
  const std::vector<std::string> others = {"sig.txt.plumo-1234567", "sig.txt.seen.plumo-abcdef",
                                           "Plumo.ini.plumo-abcdef", "sig.txt.plumo-12345"};
  for (const std::string& name : others) dir.Write(name, "not a leftover of sig.txt");
  // 61 seconds is just past the minute. Leftovers 0, 2 and 4 get this age and must go; 1, 3 and 5
  // stay young and must be kept.
  const auto old = fs::file_time_type::clock::now() - std::chrono::seconds(61);
  std::set<std::string> kept(others.begin(), others.end());
  for (size_t i = 0; i < killed.size(); ++i) {
    if (i % 2 == 0) {
      fs::last_write_time(dir / killed[i], old);
    } else {
      kept.insert(killed[i]);
    }
  }
  // The other names are made just as old, so that their survival is due to the name and not to
  // their age.
  for (const std::string& name : others) fs::last_write_time(dir / name, old);
  ASSERT_EQ(Run(options).exit_code, 0);
  std::vector<std::string> left = LeftBehind(dir.path());
  // Compared as sets, so the order in which the directory is listed does not matter.
  EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), kept);
}

TEST_F(FaultInjection, KilledAtRandomMomentsTheSignatureFileIsOldOrWhole) {
  const LargeStore store = MakeLargeStore(Lines({"SigFile=sig.txt", "Sig2File=sig.txt"}), 15000);
  const std::string old = LargeOldSignature();
  dir.Write("Plumo.ini", store.text);
  RunOptions options = UserRunIn(dir.path().string());
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Run(options).exit_code, 0);
  auto duration = std::chrono::steady_clock::now() - started;
  // A fixed seed repeats the same sequence of delays in each run of the test, though the step a
  // kill hits still depends on the machine's speed.
  std::mt19937 random(1);
  int old_kept = 0;
  const int kKills = 100;
  for (int kill_number = 0; kill_number < kKills; ++kill_number) {
    dir.Write("sig.txt", old);
    options.while_running = [&](long pid) {
      // Delays reach 1.2 times the measured run, so that late steps are hit even when a run is
      // slower than the first. Some runs may therefore end before their kill, and the exit code is
      // not checked.
      std::this_thread::sleep_for(duration * std::uniform_real_distribution<>(0, 1.2)(random));
      kill(static_cast<pid_t>(pid), SIGKILL);
    };
    Run(options);
    const std::string signature = dir.Read("sig.txt");
    ASSERT_TRUE(signature == old || store.signatures.count(signature))
        << "kill " << kill_number << ": a signature file of " << signature.size() << " bytes";
    old_kept += signature == old;
    for (const std::string& name : LeftBehind(dir.path())) fs::remove(dir / name);
  }
  std::cout << kKills << " kills at random moments: " << old_kept << " left the old signature, "
            << kKills - old_kept << " a whole new one\n";
}

TEST_F(FaultInjection, TwentyRunsAtOnceLeaveOneWholeSignature) {
  const LargeStore store = MakeLargeStore(Lines({"SigFile=sig.txt", "Sig2File=sig.txt"}), 3000);
  dir.Write("Plumo.ini", store.text);
  const int kBursts = 100;
  const int kRuns = 20;
  for (int burst = 0; burst < kBursts; ++burst) {
    // Starts at -1, so a run that stored no result cannot pass for a success.
    std::vector<int> exit_codes(kRuns, -1);
    std::vector<std::thread> runs;
    for (int run = 0; run < kRuns; ++run) {
      // `run` is captured by value because the loop changes it while the threads start. Each
      // thread writes its own element, and the vector is read after all have been joined, so no
      // lock is needed.
      runs.emplace_back(
          [&, run] { exit_codes[run] = Run(UserRunIn(dir.path().string())).exit_code; });
    }
    for (std::thread& run : runs) run.join();
    EXPECT_EQ(exit_codes, std::vector<int>(kRuns, 0)) << "burst " << burst;
    const std::string signature = dir.Read("sig.txt");
    ASSERT_TRUE(store.signatures.count(signature))
        << "burst " << burst << ": a signature file of " << signature.size() << " bytes";
    // Checked after each burst, when no run is active any more: a temporary file still there would
    // be one that a finished run left.
    ASSERT_EQ(LeftBehind(dir.path()), std::vector<std::string>{}) << "burst " << burst;
  }
  std::cout << kBursts << " bursts of " << kRuns
            << " runs at once, each left one whole signature\n";
}

TEST_F(FaultInjection, ReadErrorAtAnyReadOfTheStoreLeavesEveryFileAsItWas) {
  if (!Strace()) GTEST_SKIP() << kNoStrace;
  // A header of 300 KB: the pass reads several times before it reaches [Body].
  std::string header;
  for (int line = 0; line < 4000; ++line)
    header += "a header line of an ordinary length, repeated\r\n";
  // Sigs=1: both passes copy entry 1, so every run makes the same reads.
  WriteStore(Lines({"SigFile=sig.txt", "Sig2File=sig2.txt", "Sigs=1", "Rev=1", "[Header]"}) +
             header + Lines({";", "[Body]", ";", "one", ";", "two", ";", "three", ";"}));
  const std::string store = dir / "Plumo.ini";
  const RunOptions options = UserRunIn(dir.path().string());
  // Limited to the store's path, since the program loader and libraries read files too. The same
  // path goes to Injecting below, so the n-th read counted is the n-th that fails.
  const int reads = CountCalls(options, "read", store);
  ASSERT_GT(reads, 5);
  ASSERT_TRUE(ClientStarted());
  // The counting run was a complete one and started the mail client, as just checked. Its log is
  // removed so that it says nothing about the failing runs.
  fs::remove(dir / "mail-client.log");
  const std::string old = "as it was\r\n";
  for (int n = 1; n <= reads; ++n) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads));
    // All three outputs get known text before each fault, so a change can be traced to this run
    // and not to an earlier one.
    for (const char* name : {"sig.txt", "sig2.txt", "Plumo.tmp"}) dir.Write(name, old);
    ProgramRun run = Run(Injecting(options, "read:error=EIO:when=" + std::to_string(n), store));
    ExpectFailure(run, IoError(100));
    // The first pass may have finished, with Plumo.tmp, before the second read its store.
    const bool first_done = dir.Read("sig.txt") != old;
    EXPECT_EQ(dir.Read("Plumo.tmp") != old, first_done);
    EXPECT_EQ(dir.Read("sig2.txt"), old);
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

TEST_F(FaultInjection, TerminatingSignalsRemoveNewFilesBeforeTheEnd) {
  if (!Strace()) GTEST_SKIP() << kNoStrace;
  // Both inputs are large, so the third write falls while a new file is still being written, which
  // leaves the run something to remove.
  const LargeStore store = MakeLargeStore(Lines({"SigFile=sig.txt", "Sig2File=sig.txt"}), 15000);
  std::string data = Lines({"[Files]", "mutt", "sig.txt", "[Body]"});
  for (int entry = 0; entry < 100000; ++entry)
    data += Lines({"an entry of an ordinary length", ";"});
  struct Case {
    const char* program;
    // The file that the program replaces. Plumo.ini plays both parts: the rotator reads it, the
    // converter writes it.
    const char* target;
  } cases[] = {{PLUMO_EXE, "sig.txt"}, {PLUMO1_2_EXE, "Plumo.ini"}};
  for (const Case& c : cases) {
    for (const char* signal_name : {"TERM", "HUP", "INT"}) {
      SCOPED_TRACE(std::string(c.program) + ", SIG" + signal_name);
      dir.Write("Plumo.ini", store.text);
      dir.Write("Plumo.dat", data);
      dir.Write("sig.txt", "old");
      // Read after the files are laid out afresh and before the run, so that the comparison below
      // covers exactly this signal's effect.
      const std::string target_before = dir.Read(c.target);
      RunOptions options = Injecting(UserRunIn(dir.path().string()),
                                     std::string("write:signal=") + signal_name + ":when=3");
      ProgramRun run = RunProgram(c.program, options);
      // Removing the new file must not turn the signal into an ordinary exit: the result still has
      // to be 128 plus a signal number, for instance 143 for SIGTERM.
      EXPECT_GT(run.exit_code, 128) << "ended by the signal";
      EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
      EXPECT_EQ(dir.Read(c.target), target_before);
    }
  }
}

TEST_F(FaultInjection, HugeLineWithoutLineEndTakesConstantMemory) {
  const int64_t kSize = 200ll << 20;
  // 200 MiB is the size of one input; three times that leaves room for output of the same order if
  // a program copied the line whole.
  if (fs::space(dir.path()).available < 3 * kSize) {
    GTEST_SKIP() << "less than 600 MiB free in " << dir.path();
  }
  long baseline = BaselineMemory();
  WriteRepeated(dir / "Plumo.ini", "[Files]\r\nMailClient=true\r\nSigFile=sig.txt\r\n[Header]\r\n",
                "x", kSize);
  ProgramRun rotation = RunIn(PLUMO_EXE);
  EXPECT_EQ(rotation.exit_code, 1) << "the header block never closes, no [Body] follows";
  ExpectConstantMemory(rotation, baseline);
  EXPECT_FALSE(dir.Exists("sig.txt")) << "nothing is written from a store without [Body]";

  // The first input goes before the second is written, which frees 200 MiB and leaves Plumo.ini to
  // be created by the converter.
  fs::remove(dir / "Plumo.ini");
  WriteRepeated(dir / "Plumo.dat", "[Body]\r\n", "y", kSize, "\r\n;\r\n");
  ProgramRun conversion = RunIn(PLUMO1_2_EXE);
  EXPECT_EQ(conversion.exit_code, 0);
  ExpectConstantMemory(conversion, baseline);
  // Of more than 200 million characters the converter keeps the first 120, closes the entry and
  // counts it as Sigs=1.
  EXPECT_EQ(dir.Read("Plumo.ini"),
            Lines({"[Body]", ";", std::string(120, 'y'), ";", "[Files]", "Sigs=1"}));
}

TEST_F(FaultInjection, HostileInputsEndInConstantMemory) {
  long baseline = BaselineMemory();
  const std::string files = "[Files]\r\nMailClient=true\r\nSigFile=sig.txt\r\n";
  const std::string store = "Plumo.ini";
  const std::string data = "Plumo.dat";
  struct Case {
    const char* name;
    // A reference to one of the two names above, which outlive the table. It selects the file that
    // WriteRepeated creates for the case.
    const std::string& input;  // the file written; the other program's is removed
    const char* program;
    std::string head, unit;
    int64_t repeat;
    std::string tail;
    int exit_code;
  } cases[] = {
      {"store of NUL bytes", store, PLUMO_EXE, "", std::string(1, '\0'), 50 << 20, "", 1},
      {"NUL bytes after the keys", store, PLUMO_EXE, files, std::string(1, '\0'), 50 << 20, "", 1},
      {"a million header sections", store, PLUMO_EXE, files, Lines({"[Header]", "h", ";"}), 1000000,
       Lines({"[Body]", ";", "e", ";"}), 0},
      {"a million [Files] sections", store, PLUMO_EXE, "", files + Lines({"Sigs=1"}), 1000000,
       Lines({"[Body]", ";", "e", ";"}), 0},
      {"a million empty entries, Sigs missing", store, PLUMO_EXE, files + Lines({"[Body]", ";"}),
       Lines({";"}), 1000000, "", 0},
      {"LF line ends", store, PLUMO_EXE, files, "line\n", 5000000, "", 1},
      {"data file of NUL bytes", data, PLUMO1_2_EXE, "", std::string(1, '\0'), 50 << 20, "", 1},
      {"a million data header sections", data, PLUMO1_2_EXE, "", Lines({"[Header]", "h", ";"}),
       1000000, Lines({"[Body]", "e", ";"}), 0},
      {"comments only after [Body]", data, PLUMO1_2_EXE, "[Body]\r\n", Lines({"; comment"}),
       1000000, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both go, since the cases alternate between the programs and the converter leaves a Plumo.ini
    // that a later case must not find.
    fs::remove(dir / store);
    fs::remove(dir / data);
    WriteRepeated(dir / c.input, c.head, c.unit, c.repeat, c.tail);
    ProgramRun run = RunIn(c.program);
    // The inputs that exit with 1 hold no [Body] line the program accepts; those with 0 reach one,
    // however many sections come before it.
    EXPECT_EQ(run.exit_code, c.exit_code) << run.standard_error;
    // The limit is the same for each case, so neither a count of a million sections nor 50 MiB
    // without a line end may show in the peak.
    ExpectConstantMemory(run, baseline);
  }
}

TEST_F(FaultInjection, EndOfTextByteAtEveryPosition) {
  const std::string store = "[Files]\r\nMailClient=true\r\nSigFile=sig.txt\r\n" + kHeaderAndBody;
  int succeeded = 0;
  // `<=` includes the place after the last byte, so a store of n bytes gives n + 1 runs, each from
  // a fresh copy with a single byte inserted.
  for (size_t position = 0; position <= store.size(); ++position) {
    std::string cut = store;
    cut.insert(position, 1, '\x1A');
    dir.Write("Plumo.ini", cut);
    ProgramRun run = RunIn(PLUMO_EXE);
    // Anything other than these two codes, such as the 128 and more of a run ended by a signal,
    // fails the test at once with the position.
    ASSERT_TRUE(run.exit_code == 0 || run.exit_code == 1) << "at " << position;
    if (run.exit_code == 0) {
      ++succeeded;
      std::string signature = dir.Read("sig.txt");
      // Text cut off by the byte may shorten the signature, down to nothing, but must not leave a
      // line without its end.
      EXPECT_TRUE(signature.empty() || signature.ends_with("\r\n")) << "at " << position;
    } else {
      // The one failure accepted is that the byte hid [Body] from the program; another message
      // with the same exit code would not do.
      EXPECT_NE(run.standard_error.find("Plumo.ini has no [Body] section!"), std::string::npos)
          << "at " << position << ": " << run.standard_error;
    }
  }
  // If each run failed, the checks on the signature would have been skipped throughout.
  EXPECT_GT(succeeded, 0);
}

TEST_F(FaultInjection, KilledRunThatMakesTheIndexLeavesNoneOrAWholeOne) {
  if (!Strace()) GTEST_SKIP() << kNoStrace;
  const LargeStore store = MakeLargeStore(Lines({"SigFile=sig.txt", "Sig2File=sig2.txt"}), 8000);
  dir.Write("Plumo.ini", store.text);
  const RunOptions options = UserRunIn(dir.path().string());
  // The order matters: the first count is of a run that finds no index and makes one, the second
  // of a run that finds it. The writes the first has in excess are the index's.
  const int all_writes = CountCalls(options, "write");
  const std::string index = dir.Read("Plumo.ini.idx");
  const int draw_writes = CountCalls(options, "write");
  ASSERT_GT(all_writes, draw_writes) << "the index is written when there is none";
  std::vector<std::string> faults;
  // The index is written after the signatures, so its writes are the last ones: with 50 writes for
  // a draw and 60 in all, the kills fall on 51 to 60.
  for (int n = draw_writes + 1; n <= all_writes; ++n) {
    faults.push_back("write:signal=KILL:when=" + std::to_string(n));
  }
  // The first two renames put the two signature files in place; the third is the index's, so this
  // kill comes when its content is written but not yet under its name.
  faults.push_back("renameat2:signal=KILL:when=3");
  int left_beside = 0;
  for (const std::string& fault : faults) {
    SCOPED_TRACE(fault);
    // Without this the run would use the index at hand, make fewer calls and end before the fault.
    fs::remove(dir / "Plumo.ini.idx");
    ASSERT_EQ(Run(Injecting(options, fault)).exit_code, 128 + SIGKILL);
    // The store does not change during the test, so a complete index is byte for byte the one read
    // at the start; a partial one would differ.
    EXPECT_TRUE(!fs::exists(dir / "Plumo.ini.idx") || dir.Read("Plumo.ini.idx") == index);
    for (const std::string& name : LeftBehind(dir.path())) {
      ASSERT_TRUE(name.starts_with("Plumo.ini.idx.plumo-")) << name;
      // Old enough for the next run that makes the index to remove it.
      fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::minutes(2));
      ++left_beside;
    }
    // An undisturbed run must recover by itself from whatever the kill left: it draws a whole
    // signature, makes the same index and clears the aged leftover.
    ASSERT_EQ(Run(options).exit_code, 0);
    EXPECT_TRUE(store.signatures.count(dir.Read("sig.txt")));
    EXPECT_EQ(dir.Read("Plumo.ini.idx"), index);
    EXPECT_TRUE(LeftBehind(dir.path()).empty());
  }
  // At least one kill must have left a temporary file, or the removal by the following run was not
  // put to the test.
  EXPECT_GT(left_beside, 0);
}

}  // namespace
}  // namespace plumo
