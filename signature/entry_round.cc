#include "signature/entry_round.h"

namespace plumo {

namespace {

// The index of the first entry of each key in `keys` that `take` accepts.
std::vector<size_t> FirstOfEach(const std::vector<uint64_t>& keys,
                                const std::function<bool(uint64_t)>& take) {
  std::unordered_set<uint64_t> seen;
  std::vector<size_t> picks;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (seen.insert(keys[i]).second && take(keys[i])) picks.push_back(i);
  }
  return picks;
}

}  // namespace

std::optional<size_t> EntryRound::Next(const std::vector<uint64_t>& keys, const Draw& draw) {
  if (keys.empty()) return std::nullopt;
  // Entries removed since drop out, so that the memory stays as large as the store.
  const std::unordered_set<uint64_t> present(keys.begin(), keys.end());
  std::erase_if(used_, [&](uint64_t key) { return !present.count(key); });
  const bool alone = present.size() == 1;
  auto fresh = [&](uint64_t key) { return !used_.count(key) && (alone || key != last_); };
  std::vector<size_t> candidates = FirstOfEach(keys, fresh);
  if (candidates.empty()) {
    used_.clear();  // every entry was used: a new round, which the last one does not open
    candidates = FirstOfEach(keys, fresh);
  }
  const size_t pick = candidates[draw(static_cast<uint32_t>(candidates.size()))];
  used_.insert(keys[pick]);
  last_ = keys[pick];
  return pick;
}

}  // namespace plumo
