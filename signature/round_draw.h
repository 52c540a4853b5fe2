#ifndef PLUMO_SIGNATURE_ROUND_DRAW_H_
#define PLUMO_SIGNATURE_ROUND_DRAW_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

namespace plumo {

// A round kept between runs, as the keys drawn in it so far, in draw order: its last key
// is the entry drawn last. `keys` are the keys of the drawable entries (element i is
// entry i + 1's), `passing` the indexes into `keys` a draw may take now (never empty).
// Equal keys count as one entry, the first of them; keys of entries no longer drawable
// leave the round, so that it never outgrows the store.

// `draw(bound)` gives a whole number below `bound` (bound >= 1).
using DrawBelowBound = std::function<uint32_t(uint32_t bound)>;

// A round with the entries that pass now, to draw from again and again: it takes a time
// that grows with the store when it is made and once a round, and no more otherwise.
class Round {
 public:
  Round(const std::vector<uint64_t>& seen, std::vector<uint64_t> keys,
        const std::vector<size_t>& passing);

  // One of the passing entries, as DrawInRound gives it; the round is left as it is.
  size_t Draw(const DrawBelowBound& draw) const;
  // Gives out `drawn` (an index into keys, among the passing ones), as RecordInRound does.
  void Record(size_t drawn);
  // The keys drawn in it, in draw order.
  const std::vector<uint64_t>& seen() const { return order_; }

 private:
  void StartAnew(uint64_t drawn);

  std::vector<uint64_t> keys_;
  std::vector<uint64_t> order_;
  std::unordered_set<uint64_t> used_;
  std::vector<size_t> distinct_;  // the passing entries, the first of equal keys
  std::vector<size_t> unused_;    // of those, the ones the round has not given, in no order
};

struct RoundDraw {
  size_t index = 0;            // into keys
  std::vector<uint64_t> seen;  // the round with it
};

// Draws one of `passing` that the round has not given yet; when it has given them all,
// they alone start a new round, which the entry drawn last does not open unless it is
// the only one that passes.
RoundDraw DrawInRound(const std::vector<uint64_t>& seen, const std::vector<uint64_t>& keys,
                      const std::vector<size_t>& passing, const DrawBelowBound& draw);

// The round `seen` once `drawn` (an index into keys, among `passing`) was given out: for a
// draw made on an earlier reading of the round, which another program may have gone on
// with since.
std::vector<uint64_t> RecordInRound(const std::vector<uint64_t>& seen,
                                    const std::vector<uint64_t>& keys,
                                    const std::vector<size_t>& passing, size_t drawn);

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_ROUND_DRAW_H_
