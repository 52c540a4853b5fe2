#ifndef PLUMO_SIGNATURE_ENTRY_ROUND_H_
#define PLUMO_SIGNATURE_ENTRY_ROUND_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace plumo {

// The order in which a watcher gives out entries: each drawable entry once, in random
// order, before any comes again, and never the same one twice in a row, across rounds
// too. Entries are known by a key of their text, so that renumbering changes nothing;
// the caller passes the keys of the entries drawable now, and one added meanwhile joins
// the round while one removed drops out. Kept in memory only.
class EntryRound {
 public:
  // `draw(bound)` gives a whole number below `bound` (bound >= 1).
  using Draw = std::function<uint32_t(uint32_t bound)>;

  // Picks the index in `keys` of the next entry; nullopt when `keys` is empty. Equal
  // keys count as one entry.
  std::optional<size_t> Next(const std::vector<uint64_t>& keys, const Draw& draw);

 private:
  std::unordered_set<uint64_t> used_;
  std::optional<uint64_t> last_;
};

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_ENTRY_ROUND_H_
