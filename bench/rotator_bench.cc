// Times the built plumo on generated stores and reports its peak memory.
//
//   cmake --workflow --preset bench && build/bench/rotator_bench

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

// A store as the converter writes it, with `entries` two-line entries (about 130 bytes
// each) and CR LF or LF line ends. Without Sigs the rotator counts the entries itself,
// reading the body once more.
void WriteStore(const fs::path& path, int64_t entries, bool with_sigs, bool lf) {
  const std::string end = lf ? "\n" : "\r\n";
  std::ofstream out(path, std::ios::binary);
  out << "[Files]" << end << "MailClient=true" << end << "SigFile=sig.txt" << end
      << "Sig2File=sig2.txt" << end << "Time=30" << end << "Auto=1" << end;
  if (with_sigs) out << "Sigs=" << entries << end;
  out << " " << end << "[Header]" << end << "-- " << end << "A. Lovelace" << end << ";" << end
      << end << "[Body]" << end << ";" << end;
  plumo::WriteEntries(out, entries, end);
}

void BM_Rotate(benchmark::State& state) {
  const int64_t entries = state.range(0);
  const bool with_sigs = state.range(1) != 0;
  const bool lf = state.range(2) != 0;
  fs::path directory = fs::temp_directory_path() / ("plumo-bench-" + std::to_string(getpid()));
  fs::create_directories(directory);
  WriteStore(directory / "Plumo.ini", entries, with_sigs, lf);
  for (auto _ : state) {
    if (RunIn(directory, PLUMO_EXE) != 0) {
      state.SkipWithError("plumo failed");
      break;
    }
  }
  const long peak_kib = PeakMemoryKib(directory, PLUMO_EXE);
  state.counters["store_MB"] = static_cast<double>(fs::file_size(directory / "Plumo.ini")) / 1e6;
  state.counters["peak_RSS_KiB"] = static_cast<double>(peak_kib);
  fs::remove_all(directory);
}

BENCHMARK(BM_Rotate)
    ->ArgNames({"entries", "sigs", "lf"})
    ->ArgsProduct({{1000, 100000, 1000000}, {1, 0}, {0}})
    ->Args({1000000, 1, 1})  // the LF twin of the largest store
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
