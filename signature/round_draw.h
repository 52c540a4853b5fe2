#ifndef PLUMO_SIGNATURE_ROUND_DRAW_H_
#define PLUMO_SIGNATURE_ROUND_DRAW_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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

// A round that is read as it comes, piece by piece, and never held: what it keeps is a byte
// of marks by entry and a bit by key read, so that a round as long as the store costs
// little beside the store's keys. The same round, given again in its order, is then
// recorded as it is written.
class RoundMarks {
 public:
  explicit RoundMarks(const KeyIndex& index);

  // The round's next keys, in draw order.
  void Add(std::span<const uint64_t> keys);
  // What DrawnInRound gives on the keys added.
  size_t Drawn(PassingEntries passing, const DrawBelowBound& draw);
  // Gives out `drawn`, among `passing`: the round's keys are then to be given again, in
  // their order, to Keeps, which tells those that stay in the round; DrawnKey goes last.
  void Record(PassingEntries passing, size_t drawn);
  bool Keeps(uint64_t key);
  uint64_t DrawnKey() const { return drawn_key_; }
  // Once every key went through Keeps and DrawnKey was written: the marks are those of the
  // new round, for the next draw over the same keys.
  void Recorded();
  // Whether these are marks on the keys of `index`, the one they were made with.
  bool Of(const KeyIndex& index) const { return &index == index_ && index.serial() == serial_; }

 private:
  const KeyIndex* index_;
  uint64_t serial_;
  std::vector<uint8_t> marks_;  // by the place of each key's first entry
  std::vector<bool> kept_;      // by the place in the round read
  std::optional<uint64_t> last_;
  size_t next_ = 0;  // into kept_, of the next key Keeps is given
  size_t drawn_ = 0;
  uint64_t drawn_key_ = 0;
  size_t staying_ = 0;        // keys that Keeps kept
  bool drops_drawn_ = false;  // given again: it leaves its place and goes last
  bool ends_round_ = false;   // the keys of those that pass leave
};

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_ROUND_DRAW_H_
