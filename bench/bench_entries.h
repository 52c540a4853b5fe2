#ifndef PLUMO_BENCH_BENCH_ENTRIES_H_
#define PLUMO_BENCH_BENCH_ENTRIES_H_

#include <cstdint>
#include <ostream>
#include <string_view>

namespace plumo {

// The benchmarks' entries: `entries` of two lines each (about 130 bytes), each closed by
// a separator line, with `end` after every line. bench/compare.sh makes the same ones.
inline void WriteEntries(std::ostream& out, int64_t entries, std::string_view end = "\r\n") {
  for (int64_t i = 1; i <= entries; ++i) {
    out << "Signature entry number " << i << ", with a first line of some ordinary length" << end
        << "and a second line that ends it, as most signatures do." << end << ";" << end;
  }
}

}  // namespace plumo

#endif  // PLUMO_BENCH_BENCH_ENTRIES_H_
