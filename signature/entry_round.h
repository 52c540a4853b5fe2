#ifndef PLUMO_SIGNATURE_ENTRY_ROUND_H_
#define PLUMO_SIGNATURE_ENTRY_ROUND_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace plumo {

// The order in which a watcher gives out entries: each drawable entry once, in random
// order, before any comes again, and never the same one twice in a row, across rounds
// too. Entries are known by a key of their text, so that renumbering changes nothing:
// after Update with the keys of the entries drawable now, one added meanwhile joins
// the round and one removed drops out. Kept in memory only, as large as the store.
class EntryRound {
 public:
  // `draw(bound)` gives a whole number below `bound` (bound >= 1).
  using DrawBelow = std::function<uint32_t(uint32_t bound)>;

  // The entries drawable now: element i is entry i + 1's key. Equal keys count as one
  // entry, the first of them.
  void Update(const std::vector<uint64_t>& keys);
  // An entry drawn, to be given out by Commit once it is in place.
  struct Pick {
    size_t index = 0;  // in the keys last given
    uint64_t key = 0;
    size_t slot = 0;  // in this round's unused entries
    bool new_round = false;
  };

  // The next entry, the round left as it is: a pick that is never committed spends
  // nothing, and the next Draw may give it again. nullopt when there were no keys.
  // Takes a time that does not grow with the store, but once a round.
  std::optional<Pick> Draw(const DrawBelow& draw) const;
  // Gives out `pick`, the last Draw's, with no Update since.
  void Commit(const Pick& pick);
  // Draw and Commit at once: the index of the entry given out.
  std::optional<size_t> Next(const DrawBelow& draw);

 private:
  std::unordered_map<uint64_t, size_t> first_index_;  // of each key
  std::vector<uint64_t> unused_;                      // in this round, in no order
  std::unordered_set<uint64_t> used_;                 // in this round
  std::optional<uint64_t> last_;
};

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_ENTRY_ROUND_H_
