// Scalar and vector line-start scans over 13 MB shaped like a store: entries of about
// 156 bytes, CR LF lines, and the same with LF lines. Each scan counts every separator,
// in one range or in the 64 KiB ranges a reader hands it.
//
//   cmake --workflow --preset bench && build/bench/line_start_scan_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "store/line_rules.h"
#include "store/line_start_scan.h"

namespace {

using namespace plumo;

constexpr size_t kStoreSize = 13'000'000;
constexpr size_t kReadSize = 64 * 1024;

std::string Store(LineEnds ends) {
  const std::string nl = ends == LineEnds::kLf ? "\n" : "\r\n";
  std::string store =
      "[Header]" + nl + "-- " + nl + "A. Lovelace" + nl + ";" + nl + nl + "[Body]" + nl + ";" + nl;
  for (int64_t i = 1; store.size() < kStoreSize; ++i) {
    store += "Signature entry number " + std::to_string(i) +
             ", with a first line of some ordinary length" + nl +
             "and a second line that ends it, as most signatures do; a few words more at last" +
             nl + ";" + nl;
  }
  return store;
}

const std::string& CachedStore(LineEnds ends) {
  static const std::string crlf = Store(LineEnds::kCrLf);
  static const std::string lf = Store(LineEnds::kLf);
  return ends == LineEnds::kLf ? lf : crlf;
}

// Counts every separator line of the store, `range` bytes at a time.
int64_t CountSeparators(LineStartScanner scan, const std::string& store, size_t range,
                        LineEnds ends) {
  int64_t found = 0;
  LineState state;
  for (size_t at = 0; at < store.size(); at += range) {
    const char* begin = store.data() + at;
    const char* end = begin + std::min(range, store.size() - at);
    LineStartScan scanned = scan(begin, end, kSeparator, INT64_MAX, state, ends);
    found += scanned.found;
    state = scanned.state;
  }
  return found;
}

void BM_Scan(benchmark::State& state) {
  const bool vector = state.range(0) != 0;
  const LineEnds ends = state.range(1) ? LineEnds::kLf : LineEnds::kCrLf;
  const size_t range = state.range(2) ? kReadSize : SIZE_MAX;
  LineStartScanner scan = vector ? VectorLineStartScanner() : ScanLineStartsScalar;
  if (!scan) {
    state.SkipWithError("no vector scan on this processor");
    return;
  }
  const std::string& store = CachedStore(ends);
  const int64_t expected = CountSeparators(ScanLineStartsScalar, store, SIZE_MAX, ends);
  int64_t found = 0;
  for (auto _ : state) {
    found = CountSeparators(scan, store, range, ends);
    benchmark::DoNotOptimize(found);
  }
  if (found != expected) state.SkipWithError("the scans disagree");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * store.size()));
  state.counters["entry_bytes"] = static_cast<double>(store.size()) / static_cast<double>(found);
}

BENCHMARK(BM_Scan)
    ->ArgNames({"vector", "lf", "64KiB"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
