// One rotation of plumo --watch against one plumo run, side by side and interleaved, on
// the system's files; and the watcher's peak memory after 10 and after 10 000
// rotations. The watcher runs its real loop, with reads that a scripted Watcher
// reports back to back and the one-per-second bound lifted.
//
//   cmake --workflow --preset bench && build/bench/watch_bench

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_entries.h"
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
  plumo::WatchEvent Wait(int64_t) override {
    if (reads_-- > 0) return {plumo::WatchEvent::Kind::kRead, "sig.txt"};
    return {plumo::WatchEvent::Kind::kStop, ""};
  }
  int64_t Now() override { return 0; }
  void Note(std::string_view) override {}

 private:
  int64_t reads_;
};

// The system's platform, but with the scripted watcher and no mail client to start.
class BenchPlatform final : public Platform {
 public:
  explicit BenchPlatform(int64_t reads) : system_(plumo::MakeSystemPlatform()), reads_(reads) {}
  std::optional<std::string> WorkingDirectory() override { return system_->WorkingDirectory(); }
  char PathSeparator() const override { return system_->PathSeparator(); }
  bool IsOrdinaryFile(const std::string& p) override { return system_->IsOrdinaryFile(p); }
  Kind KindOf(const std::string& p) override { return system_->KindOf(p); }
  std::optional<plumo::FileIdentity> IdentityOf(const std::string& p) override {
    return system_->IdentityOf(p);
  }
  std::unique_ptr<plumo::File> OpenForReading(const std::string& p, int* code) override {
    return system_->OpenForReading(p, code);
  }
  std::unique_ptr<plumo::File> Create(const std::string& p, int* code) override {
    return system_->Create(p, code);
  }
  std::unique_ptr<plumo::File> StandardOutput() override { return system_->StandardOutput(); }
  std::unique_ptr<plumo::File> CreateBeside(const std::string& p, plumo::Placement placement,
                                            plumo::Replacement* replacement, int* code) override {
    return system_->CreateBeside(p, placement, replacement, code);
  }
  int Replace(const plumo::Replacement& r) override { return system_->Replace(r); }
  void Remove(const std::string& p) override { system_->Remove(p); }
  int AddName(const std::string& p, const std::string& n) override { return system_->AddName(p, n); }
  plumo::ClockReading TimeOfDay() override { return system_->TimeOfDay(); }
  void ShowMessage(std::string_view c, std::string_view t, plumo::MessageStyle s) override {
    system_->ShowMessage(c, t, s);
  }
  bool HasStandardOutput() override { return true; }
  bool WriteStandardError(std::string_view t) override { return system_->WriteStandardError(t); }
  bool StartMailClient(const std::string&) override { return true; }
  std::unique_ptr<plumo::WriterLock> TryLockWriters(const std::string& p, int* code) override {
    return system_->TryLockWriters(p, code);
  }
  void Pause(int milliseconds) override { system_->Pause(milliseconds); }
  std::unique_ptr<plumo::Watcher> StartWatcher(const std::string&, int*) override {
    return std::make_unique<ScriptedWatcher>(reads_);
  }
  int StopWatcher(const std::string&) override { return 2; }
  bool WatcherRuns(const std::string&) override { return false; }

 private:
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
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(directory);
}
