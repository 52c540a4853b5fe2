#include "signature/round_draw.h"

#include <algorithm>
#include <unordered_set>

namespace plumo {

namespace {

// The round as far as the store still has its entries, each key once.
struct Round {
  std::vector<uint64_t> order;  // draw order
  std::unordered_set<uint64_t> used;
};

std::unordered_set<uint64_t> KeySet(const std::vector<uint64_t>& keys) {
  std::unordered_set<uint64_t> set;
  set.reserve(keys.size());
  set.insert(keys.begin(), keys.end());
  return set;
}

Round KnownRound(const std::vector<uint64_t>& seen, const std::vector<uint64_t>& keys) {
  const std::unordered_set<uint64_t> drawable = KeySet(keys);
  Round round;
  round.used.reserve(seen.size());
  for (uint64_t key : seen) {
    if (drawable.count(key) && round.used.insert(key).second) round.order.push_back(key);
  }
  return round;
}

// Each key of `passing` once, the first entry that has it.
std::vector<size_t> DistinctPassing(const std::vector<uint64_t>& keys,
                                    const std::vector<size_t>& passing) {
  std::unordered_set<uint64_t> met;
  met.reserve(passing.size());
  std::vector<size_t> distinct;
  distinct.reserve(passing.size());
  for (size_t index : passing) {
    if (met.insert(keys[index]).second) distinct.push_back(index);
  }
  return distinct;
}

// Ends the round of `passing` in `round`: their keys leave it, the others' stay.
void EndRoundOf(const std::vector<uint64_t>& keys, const std::vector<size_t>& passing,
                Round* round) {
  std::unordered_set<uint64_t> leaving;
  for (size_t index : passing) leaving.insert(keys[index]);
  std::erase_if(round->order, [&](uint64_t key) { return leaving.count(key) > 0; });
  for (uint64_t key : leaving) round->used.erase(key);
}

std::vector<uint64_t> Record(Round round, const std::vector<uint64_t>& keys,
                             const std::vector<size_t>& passing, size_t drawn) {
  const uint64_t key = keys[drawn];
  if (round.used.count(key)) {
    // Drawn for a new round of those that pass; or, where another program gave the same
    // entry meanwhile, given again: it goes last, the others keep their place.
    const bool all_used = std::all_of(passing.begin(), passing.end(),
                                      [&](size_t index) { return round.used.count(keys[index]); });
    if (all_used) {
      EndRoundOf(keys, passing, &round);
    } else {
      std::erase(round.order, key);
    }
  }
  round.order.push_back(key);
  return std::move(round.order);
}

}  // namespace

RoundDraw DrawInRound(const std::vector<uint64_t>& seen, const std::vector<uint64_t>& keys,
                      const std::vector<size_t>& passing, const DrawBelowBound& draw) {
  Round round = KnownRound(seen, keys);
  const std::vector<size_t> distinct = DistinctPassing(keys, passing);
  std::vector<size_t> candidates;
  for (size_t index : distinct) {
    if (!round.used.count(keys[index])) candidates.push_back(index);
  }
  if (candidates.empty()) {
    const bool last_known = !round.order.empty();
    for (size_t index : distinct) {
      if (distinct.size() == 1 || !last_known || keys[index] != round.order.back()) {
        candidates.push_back(index);
      }
    }
  }
  RoundDraw result;
  result.index = candidates[draw(static_cast<uint32_t>(candidates.size()))];
  result.seen = Record(std::move(round), keys, passing, result.index);
  return result;
}

std::vector<uint64_t> RecordInRound(const std::vector<uint64_t>& seen,
                                    const std::vector<uint64_t>& keys,
                                    const std::vector<size_t>& passing, size_t drawn) {
  return Record(KnownRound(seen, keys), keys, passing, drawn);
}

}  // namespace plumo
