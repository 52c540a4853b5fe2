// Times the built plumo on generated stores and reports its peak memory.
//
//   cmake --workflow --preset bench && build/bench/rotator_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/run_program.h"

namespace {

namespace fs = std::filesystem;
using plumo::PeakMemoryKib;
using plumo::RunIn;

// A store as the converter writes it, with `entries` two-line entries (about 130 bytes
// each). Sigs holds 16 bits: past 32767 entries it no longer counts them all, and
// without it the rotator counts them itself, reading the body once more.
void WriteStore(const fs::path& path, int64_t entries, bool with_sigs) {
  std::ofstream out(path, std::ios::binary);
  out << "[Files]\r\nMailClient=true\r\nSigFile=sig.txt\r\nSig2File=sig2.txt\r\nTime=30\r\n"
         "Auto=1\r\n";
  if (with_sigs) out << "Sigs=" << entries << "\r\n";
  out << " \r\n[Header]\r\n-- \r\nA. Lovelace\r\n;\r\n\r\n[Body]\r\n;\r\n";
  for (int64_t i = 1; i <= entries; ++i) {
    out << "Signature entry number " << i << ", with a first line of some ordinary length\r\n"
        << "and a second line that ends it, as most signatures do.\r\n;\r\n";
  }
}

void BM_Rotate(benchmark::State& state) {
  const int64_t entries = state.range(0);
  const bool with_sigs = state.range(1) != 0;
  fs::path directory = fs::temp_directory_path() / ("plumo-bench-" + std::to_string(getpid()));
  fs::create_directories(directory);
  WriteStore(directory / "Plumo.ini", entries, with_sigs);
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
    ->ArgNames({"entries", "sigs"})
    ->ArgsProduct({{1000, 100000, 1000000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
