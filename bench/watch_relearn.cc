// The watcher relearning a store: plumo --watch's own loop, in this process, on the
// system's files, told again and again that the store changed and then that a signature
// file was read. Before each change the store is replaced by another file of the same
// text, so that every rotation learns the store anew, as after an edit. Prints the
// milliseconds from each change to both files written, one a line, and last the
// process's peak resident memory ("peak KiB N"). Run in a folder whose Plumo.ini names
// sig.txt and sig2.txt and a MailClient of its own.
//
//   watch_relearn CHANGES

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/forwarding_platform.h"
#include "platform/platform.h"
#include "rotator/watch_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Two files of the store's text: putting the other in place changes the store's identity.
class StoreSwap {
 public:
  StoreSwap() {
    fs::copy_file("Plumo.ini", "Plumo.ini.a", fs::copy_options::overwrite_existing);
    fs::copy_file("Plumo.ini", "Plumo.ini.b", fs::copy_options::overwrite_existing);
  }
  ~StoreSwap() {
    fs::remove("Plumo.ini.a");
    fs::remove("Plumo.ini.b");
  }
  void Swap() {
    fs::remove("Plumo.ini.next");
    fs::create_hard_link(next_ ? "Plumo.ini.b" : "Plumo.ini.a", "Plumo.ini.next");
    fs::rename("Plumo.ini.next", "Plumo.ini");
    next_ = !next_;
  }

 private:
  bool next_ = false;
};

// Reports a change of the store and a read, `changes` times, then a stop; notes how long
// each rotation after a change took.
class RelearningWatcher final : public plumo::Watcher {
 public:
  RelearningWatcher(int changes, std::vector<double>* times) : changes_(changes), times_(times) {}
  int WatchReads(const std::string&) override { return 0; }
  int WatchChanges(const std::string&) override { return 0; }
  void Forget(const std::string&) override {}
  int EnterDirectoryOf(const std::string&) override { return 0; }
  plumo::WatchEvent Wait(int64_t) override {
    if (step_ == 1) {
      step_ = 2;
      return {plumo::WatchEvent::Kind::kRead, "sig.txt"};
    }
    if (step_ == 2) {
      times_->push_back(std::chrono::duration<double, std::milli>(Clock::now() - changed_).count());
    }
    if (changes_-- == 0) return {plumo::WatchEvent::Kind::kStop, ""};
    swap_.Swap();
    changed_ = Clock::now();
    step_ = 1;
    return {plumo::WatchEvent::Kind::kChange, "Plumo.ini"};
  }
  plumo::WatchEvent WaitForStop(int64_t) override {
    return {plumo::WatchEvent::Kind::kTimeout, ""};
  }
  int64_t Now() override { return 0; }
  void Note(std::string_view) override {}

 private:
  int changes_;
  std::vector<double>* times_;
  StoreSwap swap_;
  int step_ = 0;  // 1: a change reported, 2: then a read
  Clock::time_point changed_;
};

// The system's platform, with the relearning watcher and no mail client to start.
class BenchPlatform final : public plumo::ForwardingPlatform {
 public:
  BenchPlatform(int changes, std::vector<double>* times)
      : BenchPlatform(plumo::MakeSystemPlatform(), changes, times) {}
  bool HasStandardOutput() override { return true; }
  bool StartMailClient(const std::string&) override { return true; }
  std::unique_ptr<plumo::Watcher> StartWatcher(const std::string&, int*) override {
    return std::make_unique<RelearningWatcher>(changes_, times_);
  }

 private:
  BenchPlatform(std::unique_ptr<plumo::Platform> system, int changes, std::vector<double>* times)
      : ForwardingPlatform(*system), system_(std::move(system)), changes_(changes), times_(times) {}

  std::unique_ptr<plumo::Platform> system_;
  int changes_;
  std::vector<double>* times_;
};

long PeakKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: watch_relearn CHANGES\n");
    return 2;
  }
  std::vector<double> times;
  BenchPlatform platform(std::atoi(argv[1]), &times);
  const plumo::WatchPace unbounded{0, 0, 0, 30000};
  if (plumo::RunWatcher(platform, {}, unbounded) != 0) return 1;
  for (double ms : times) std::printf("%.3f\n", ms);
  std::printf("peak KiB %ld\n", PeakKib());
}
