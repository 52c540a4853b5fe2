#ifndef PLUMO_SIGNATURE_DRAWN_ENTRIES_H_
#define PLUMO_SIGNATURE_DRAWN_ENTRIES_H_

#include <algorithm>
#include <cstdint>

namespace plumo {

// How many of a body's `closed` entries are drawn from with `sigs`: the first Sigs while
// Sigs leads to a closed one (at least one), else all of them. The signature pass keeps
// the same rule as it reads: it trusts Sigs while the entry drawn below it is closed,
// and counts the entries only when Sigs fails it.
inline int64_t DrawnEntries(int32_t sigs, int64_t closed) {
  return sigs >= 0 && sigs <= closed ? std::max<int64_t>(sigs, 1) : closed;
}

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_DRAWN_ENTRIES_H_
