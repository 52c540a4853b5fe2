// Times the built plumo-edit on generated stores and reports its peak memory.
//
//   cmake --workflow --preset bench && build/bench/editor_bench

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_entries.h"
#include "bench/run_program.h"

namespace {

namespace fs = std::filesystem;
using plumo::PeakMemoryKib;
using plumo::RunIn;

// A store as plumo-edit init and add make it, with `entries` two-line entries (about
// 130 bytes each), the same entries as rotator_bench's.
void WriteStore(const fs::path& path, int64_t entries) {
  std::ofstream out(path, std::ios::binary);
  out << "[Files]\r\nMailClient=true\r\nSigFile=sig.txt\r\nSig2File=\r\nSigs=" << entries
      << "\r\nRev=0\r\n\r\n[Header]\r\n-- \r\nA. Lovelace\r\n;\r\n\r\n[Body]\r\n;\r\n";
  plumo::WriteEntries(out, entries);
}

// plumo-edit COMMAND [ARG] with standard output on /dev/null and standard input from a
// small entry file.
void BM_Edit(benchmark::State& state, const char* command, const char* argument) {
  const int64_t entries = state.range(0);
  fs::path directory = fs::temp_directory_path() / ("plumo-edit-bench-" + std::to_string(getpid()));
  fs::create_directories(directory);
  WriteStore(directory / "Plumo.ini", entries);
  std::ofstream(directory / "entry.txt") << "A new entry\nof two lines\n";
  std::vector<const char*> argv = {PLUMO_EDIT_EXE, command};
  if (argument) argv.push_back(argument);
  argv.push_back(nullptr);
  // Standard output goes nowhere: only the program is measured.
  int saved = dup(1);
  int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, 1);
  for (auto _ : state) {
    int status = RunIn(directory, argv.data());
    // check exits with 1 when it finds a problem; these stores have none.
    if (status != 0) {
      state.SkipWithError("plumo-edit failed");
      break;
    }
  }
  const long peak_kib = PeakMemoryKib(directory, argv.data());
  dup2(saved, 1);
  close(saved);
  close(null_fd);
  state.counters["store_MB"] = static_cast<double>(fs::file_size(directory / "Plumo.ini")) / 1e6;
  state.counters["peak_RSS_KiB"] = static_cast<double>(peak_kib);
  fs::remove_all(directory);
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("entries")->Arg(1000)->Arg(100000)->Arg(1000000);
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Edit, list, "list", nullptr)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Edit, check, "check", nullptr)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Edit, add, "add", "entry.txt")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Edit, preview, "preview", nullptr)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
