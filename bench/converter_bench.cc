// Times the built plumo1_2 on generated data files and reports its peak memory.
//
//   cmake --workflow --preset bench && build/bench/converter_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_entries.h"
#include "bench/run_program.h"

namespace {

namespace fs = std::filesystem;
using plumo::PeakMemoryKib;
using plumo::RunIn;

// A version 1 data file with `entries` two-line entries (about 130 bytes each).
void WriteDataFile(const fs::path& path, int64_t entries) {
  std::ofstream out(path, std::ios::binary);
  out << "[Files]\r\n; settings\r\nmutt\r\nsig.txt\r\n[Header]\r\n-- \r\nA. Lovelace\r\n;\r\n"
         "[Body]\r\n; the signatures\r\n";
  plumo::WriteEntries(out, entries);
}

void BM_Convert(benchmark::State& state) {
  const int64_t entries = state.range(0);
  // The process id in the name keeps benchmarks that run at the same time out of each other's
  // files.
  fs::path directory = fs::temp_directory_path() / ("plumo-bench-" + std::to_string(getpid()));
  fs::create_directories(directory);
  WriteDataFile(directory / "Plumo.dat", entries);
  const double megabytes = static_cast<double>(fs::file_size(directory / "Plumo.dat")) / 1e6;
  for (auto _ : state) {
    if (RunIn(directory, PLUMO1_2_EXE) != 0) {
      state.SkipWithError("plumo1_2 failed");
      break;
    }
  }
  // This is one more run, under time(1) and after the timed loop, so its overhead stays out of the
  // timings. The figure is -1 when that run fails.
  const long peak_kib = PeakMemoryKib(directory, PLUMO1_2_EXE);
  state.counters["data_MB"] = megabytes;
  // kIsRate divides the total by the elapsed time: 10 iterations over 130 MB in 5 s give 260 MB/s.
  state.counters["MB_per_s"] = benchmark::Counter(
      megabytes * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_RSS_KiB"] = static_cast<double>(peak_kib);
  fs::remove_all(directory);
}

// The conversion happens in a child process, whose work the benchmark's own CPU time would miss,
// so UseRealTime bases the timing and the rate on wall-clock time.
BENCHMARK(BM_Convert)
    ->ArgName("entries")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
