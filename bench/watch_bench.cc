// One rotation of plumo --watch against one plumo run, side by side and interleaved, on
// the system's files; and the watcher's peak memory after 10 and after 10 000
// rotations. The watcher runs its real loop, with reads that a scripted Watcher
// reports back to back and the one-per-second bound lifted. Last, the real
// plumo --watch, with inotify, and the share of one core it takes while one reader
// reads its signature file without pause.
//
//   cmake --workflow --preset bench && build/bench/watch_bench

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/bench_entries.h"
#include "platform/forwarding_platform.h"
#include "platform/platform.h"
#include "rotator/rotator_run.h"
#include "rotator/watch_run.h"

namespace {

namespace fs = std::filesystem;
using plumo::Platform;

void WriteStore(const fs::path& path, int64_t entries) {
  std::ofstream out(path, std::ios::binary);
  out << "[Files]\r\nMailClient=true\r\nSigFile=sig.txt\r\nSig2File=sig2.txt\r\nSigs=" << entries
      << "\r\n \r\n[Header]\r\n-- \r\nA. Lovelace\r\n;\r\n\r\n[Body]\r\n;\r\n";
  plumo::WriteEntries(out, entries);
}

// Reports `reads` reads at once, then a stop.
class ScriptedWatcher final : public plumo::Watcher {
 public:
  explicit ScriptedWatcher(int64_t reads) : reads_(reads) {}
  int WatchReads(const std::string&) override { return 0; }
  int WatchChanges(const std::string&) override { return 0; }
  void Forget(const std::string&) override {}
  int EnterDirectoryOf(const std::string&) override { return 0; }
  // A read, then nothing more until the next wait: one rotation each.
  plumo::WatchEvent Wait(int64_t) override {
    if (read_taken_) {
      read_taken_ = false;
      return {plumo::WatchEvent::Kind::kTimeout, ""};
    }
    read_taken_ = true;
    if (reads_-- > 0) return {plumo::WatchEvent::Kind::kRead, "sig.txt"};
    return {plumo::WatchEvent::Kind::kStop, ""};
  }
  plumo::WatchEvent WaitForStop(int64_t) override {
    return {plumo::WatchEvent::Kind::kTimeout, ""};
  }
  int64_t Now() override { return 0; }
  void Note(std::string_view) override {}

 private:
  int64_t reads_;
  bool read_taken_ = false;
};

// The system's platform, but with the scripted watcher and no mail client to start.
class BenchPlatform final : public plumo::ForwardingPlatform {
 public:
  explicit BenchPlatform(int64_t reads) : BenchPlatform(plumo::MakeSystemPlatform(), reads) {}
  bool HasStandardOutput() override { return true; }
  bool StartMailClient(const std::string&) override { return true; }
  std::unique_ptr<plumo::Watcher> StartWatcher(const std::string&, int*) override {
    return std::make_unique<ScriptedWatcher>(reads_);
  }
  int StopWatcher(const std::string&, int64_t*) override { return 2; }
  bool WatcherRuns(const std::string&) override { return false; }

 private:
  BenchPlatform(std::unique_ptr<Platform> system, int64_t reads)
      : ForwardingPlatform(*system), system_(std::move(system)), reads_(reads) {}

  std::unique_ptr<Platform> system_;
  int64_t reads_;
};

const plumo::WatchPace kUnbounded{0, 0, 0, 30000};

// Seconds per run, and per rotation after the watcher's start.
double TimeRuns(int count) {
  BenchPlatform platform(0);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) plumo::RunRotator(platform);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / count;
}

double TimeRotations(int count) {
  BenchPlatform platform(count);
  const auto start = std::chrono::steady_clock::now();
  plumo::RunWatcher(platform, {}, kUnbounded);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / count;
}

// The peak resident memory, in KiB, of a child that runs the watcher for `rotations`.
long PeakAfterRotations(int64_t rotations) {
  const pid_t child = fork();
  if (child == 0) {
    BenchPlatform platform(rotations);
    plumo::RunWatcher(platform, {}, kUnbounded);
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return usage.ru_maxrss;
}

// The user and system time of process `pid` so far, in clock ticks; -1 when unknown.
long CpuTicks(pid_t pid) {
  std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(name_end + 2));
  std::string field;
  long user = 0, system = 0;
  for (int index = 3; fields >> field; ++index) {  // field 3 is the state
    if (index == 14) user = std::atol(field.c_str());
    if (index == 15) {
      system = std::atol(field.c_str());
      return user + system;
    }
  }
  return -1;
}

struct TightReading {
  double core_percent = -1;
  long reads = 0;
  long changes = 0;  // new signatures the reader saw
};

// plumo --watch in `directory`, and in this process a reader that opens, reads and
// closes sig.txt without pause for `seconds`.
TightReading WatcherUnderATightReader(const fs::path& directory, int seconds) {
  TightReading result;
  fs::remove(directory / "sig.txt");
  fs::remove(directory / "sig2.txt");
  const pid_t watcher = fork();
  if (watcher == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    execl(PLUMO_EXE, PLUMO_EXE, "--watch", static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(directory / "sig2.txt") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string path = (directory / "sig.txt").string();
  const long ticks_before = CpuTicks(watcher);
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  char buffer[4096];
  std::string last;
  while (std::chrono::steady_clock::now() < end) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) continue;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    close(fd);
    ++result.reads;
    const std::string now(buffer, got > 0 ? static_cast<size_t>(got) : 0);
    if (now != last) ++result.changes;
    last = now;
  }
  const long ticks_after = CpuTicks(watcher);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kill(watcher, SIGTERM);
  waitpid(watcher, nullptr, 0);
  if (ticks_before >= 0 && ticks_after >= 0) {
    result.core_percent = 100.0 * static_cast<double>(ticks_after - ticks_before) /
                          static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed;
  }
  return result;
}

}  // namespace

int main() {
  const fs::path directory =
      fs::temp_directory_path() / ("plumo-watch-bench-" + std::to_string(getpid()));
  fs::create_directories(directory);
  fs::current_path(directory);
  std::printf("| entries | one run | one rotation | rotation / run |\n|---|---|---|---|\n");
  for (int64_t entries : {1000, 100000}) {
    WriteStore(directory / "Plumo.ini", entries);
    // The watcher learns the entries once, at its start: many rotations show the rest.
    const int count = 200;
    double runs = 0, rotations = 0;
    for (int round = 0; round < 5; ++round) {  // interleaved, so that both see the same machine
      runs += TimeRuns(count);
      rotations += TimeRotations(count);
    }
    std::printf("| %lld | %.3f ms | %.3f ms | %.2f |\n", static_cast<long long>(entries),
                runs / 5 * 1e3, rotations / 5 * 1e3, rotations / runs);
  }
  WriteStore(directory / "Plumo.ini", 1000);
  const long after_10 = PeakAfterRotations(10);
  const long after_10000 = PeakAfterRotations(10000);
  std::printf("\npeak memory, 1 000 entries: %ld KiB after 10 rotations, %ld KiB after 10 000\n",
              after_10, after_10000);
  const int seconds = 20;
  const TightReading tight = WatcherUnderATightReader(directory, seconds);
  std::printf(
      "\nwatcher CPU under one tight reader: %.1f %% of one core (goal: under 5 %%); "
      "%ld reads in %d s, %ld new signatures seen\n",
      tight.core_percent, tight.reads, seconds, tight.changes);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(directory);
}
