// plumo.exe --watch, run for real: Windows reports no reads, so it rotates on a timer,
// and it stops by --stop.

#include <chrono>
#include <thread>

#include "tests/rotator_e2e_fixture.h"

namespace plumo {
namespace {

class WatchEndToEnd : public RotatorEndToEnd {
 protected:
  void SetUp() override { WriteStore(Lines({"SigFile=sig.txt", "Sig2File=sig2.txt"})); }

  // Runs plumo.exe --watch with `extra`; `during` runs once the files are there, and
  // --stop follows it.
  ProgramRun Watch(const std::function<void()>& during, std::vector<std::string> extra = {}) {
    RunOptions options = UserRunIn(dir.path().string());
    options.arguments = {"--watch"};
    options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
    options.time_limit_seconds = 60;
    options.while_running = [&](long) {
      if (WaitForFile(dir / "sig2.txt", 20)) during();
      stop = RunWith({"--watch", "--stop"});
    };
    return RunProgram(PLUMO_EXE, options);
  }

  // Waits up to twenty seconds for sig.txt to hold something other than `old`.
  std::string Changed(const std::string& old) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      std::string now = dir.Read("sig.txt");
      if ((now != old && !now.empty()) || std::chrono::steady_clock::now() > deadline) return now;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  ProgramRun stop;
};

TEST_F(WatchEndToEnd, RotatesAtTheIntervalAndStopsByStop) {
  std::string first, next;
  ProgramRun run = Watch(
      [&] {
        first = dir.Read("sig.txt");
        next = Changed(first);
      },
      {"--every", "1"});
  EXPECT_EQ(stop.exit_code, 0) << stop.standard_error;
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(IsSignature(first)) << first;
  EXPECT_TRUE(IsSignature(next)) << next;
  EXPECT_NE(first, next);
  EXPECT_TRUE(ClientNeverStarted());
  EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
}

TEST_F(WatchEndToEnd, ASecondWatcherIsRefusedAndStopWithoutOneFails) {
  ProgramRun second;
  ProgramRun run = Watch([&] { second = RunWith({"--watch"}); });
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(stop.exit_code, 0);
  EXPECT_EQ(RunWith({"--watch", "--stop"}).exit_code, 1);
}

}  // namespace
}  // namespace plumo
