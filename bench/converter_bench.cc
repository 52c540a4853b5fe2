// Times the built plumo1_2 on generated data files and reports its peak memory.
//
//   cmake --workflow --preset bench && build/bench/converter_bench

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A version 1 data file with `entries` two-line entries (about 130 bytes each).
void WriteDataFile(const fs::path& path, int64_t entries) {
  std::ofstream out(path, std::ios::binary);
  out << "[Files]\r\n; settings\r\nmutt\r\nsig.txt\r\n[Header]\r\n-- \r\nA. Lovelace\r\n;\r\n"
         "[Body]\r\n; the signatures\r\n";
  for (int64_t i = 1; i <= entries; ++i) {
    out << "Signature entry number " << i << ", with a first line of some ordinary length\r\n"
        << "and a second line that ends it, as most signatures do.\r\n;\r\n";
  }
}

// Runs plumo1_2 in `directory`; returns its peak resident memory in KiB.
long RunConverter(const fs::path& directory) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);  // the completion message
    execl(PLUMO1_2_EXE, PLUMO1_2_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

void BM_Convert(benchmark::State& state) {
  const int64_t entries = state.range(0);
  fs::path directory = fs::temp_directory_path() / ("plumo-bench-" + std::to_string(getpid()));
  fs::create_directories(directory);
  WriteDataFile(directory / "Plumo.dat", entries);
  const double megabytes = static_cast<double>(fs::file_size(directory / "Plumo.dat")) / 1e6;
  long peak_kib = 0;
  for (auto _ : state) {
    long kib = RunConverter(directory);
    if (kib < 0) {
      state.SkipWithError("plumo1_2 failed");
      break;
    }
    peak_kib = std::max(peak_kib, kib);
  }
  state.counters["data_MB"] = megabytes;
  state.counters["MB_per_s"] =
      benchmark::Counter(megabytes * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_RSS_KiB"] = static_cast<double>(peak_kib);
  fs::remove_all(directory);
}

BENCHMARK(BM_Convert)
    ->ArgName("entries")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
