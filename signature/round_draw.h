#ifndef PLUMO_SIGNATURE_ROUND_DRAW_H_
#define PLUMO_SIGNATURE_ROUND_DRAW_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "signature/key_index.h"
#include "signature/passing_entries.h"

namespace plumo {

// A round kept between runs, as the keys drawn in it so far, in draw order: its last key
// is the entry drawn last. `keys` are the keys of the drawable entries (element i is
// entry i + 1's), `passing` the indexes into `keys` a draw may take now (never empty).
// Equal keys count as one entry, the first of them; keys of entries no longer drawable
// leave the round, so that it never outgrows the store.

// `draw(bound)` gives a whole number below `bound` (bound >= 1).
using DrawBelowBound = std::function<uint32_t(uint32_t bound)>;

struct RoundDraw {
  size_t index = 0;            // into keys
  std::vector<uint64_t> seen;  // the round with it
};

// Draws one of `passing` that the round has not given yet; when it has given them all,
// they alone start a new round, which the entry drawn last does not open unless it is
// the only one that passes.
RoundDraw DrawInRound(const std::vector<uint64_t>& seen, const std::vector<uint64_t>& keys,
                      PassingEntries passing, const DrawBelowBound& draw);

// The same on an index of the keys, which draws over unchanged keys need build only once.
RoundDraw DrawInRound(const std::vector<uint64_t>& seen, const KeyIndex& index,
                      PassingEntries passing, const DrawBelowBound& draw);

// What a draw read of a round: which of its keys the store has, and their marks, so that
// the record of the entry it gave looks up no key again.
class RoundReading {
 private:
  friend size_t DrawnInRound(const std::vector<uint64_t>&, const KeyIndex&, PassingEntries,
                             const DrawBelowBound&, RoundReading*);
  friend std::vector<uint64_t> RecordAfterReading(std::vector<uint64_t>, const KeyIndex&,
                                                  PassingEntries, size_t, RoundReading);
  std::vector<uint8_t> marks_;  // by the place of each key's first entry
  std::vector<bool> kept_;      // by the place in the round read
};

// Which of `passing` DrawInRound would give, without the round it would leave; what it
// read of the round goes to `reading`.
size_t DrawnInRound(const std::vector<uint64_t>& seen, const KeyIndex& index,
                    PassingEntries passing, const DrawBelowBound& draw, RoundReading* reading);
// RecordInRound, after DrawnInRound on the same `seen`, `index` and `passing` gave
// `reading`.
std::vector<uint64_t> RecordAfterReading(std::vector<uint64_t> seen, const KeyIndex& index,
                                         PassingEntries passing, size_t drawn,
                                         RoundReading reading);

// The round `seen` once `drawn` (an index into keys, among `passing`) was given out: for a
// draw made on an earlier reading of the round, which another program may have gone on
// with since.
std::vector<uint64_t> RecordInRound(const std::vector<uint64_t>& seen,
                                    const std::vector<uint64_t>& keys, PassingEntries passing,
                                    size_t drawn);
// The same on an index of the keys, taking `seen` over, so that a long round is made in its
// place.
std::vector<uint64_t> RecordInRound(std::vector<uint64_t> seen, const KeyIndex& index,
                                    PassingEntries passing, size_t drawn);

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_ROUND_DRAW_H_
