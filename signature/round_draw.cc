#include "signature/round_draw.h"

#include <algorithm>

#include "signature/key_index.h"

namespace plumo {

namespace {

// What is known of each distinct key, at the place of its first entry.
enum Mark : uint8_t { kUsed = 1, kMet = 2, kLeaving = 4 };

// The round as far as the store still has its entries, each key once.
struct Round {
  explicit Round(const std::vector<uint64_t>& keys) : index(keys), marks(keys.size(), 0) {}

  bool Used(size_t entry) const { return marks[index.FirstOf(entry)] & kUsed; }

  KeyIndex index;
  std::vector<uint8_t> marks;
  std::vector<uint64_t> order;  // draw order
};

Round KnownRound(const std::vector<uint64_t>& seen, const std::vector<uint64_t>& keys) {
  Round round(keys);
  round.order.reserve(seen.size() + 1);
  for (uint64_t key : seen) {
    const size_t first = round.index.Find(key);
    if (first == KeyIndex::kNone || round.marks[first] & kUsed) continue;
    round.marks[first] |= kUsed;
    round.order.push_back(key);
  }
  return round;
}

// Each key of `passing` once, the first entry that has it.
std::vector<size_t> DistinctPassing(const std::vector<size_t>& passing, Round& round) {
  std::vector<size_t> distinct;
  distinct.reserve(passing.size());
  for (size_t index : passing) {
    uint8_t& mark = round.marks[round.index.FirstOf(index)];
    if (mark & kMet) continue;
    mark |= kMet;
    distinct.push_back(index);
  }
  return distinct;
}

// Ends the round of `passing` in `round`: their keys leave it, the others' stay.
void EndRoundOf(const std::vector<size_t>& passing, Round& round) {
  for (size_t index : passing) round.marks[round.index.FirstOf(index)] |= kLeaving;
  std::erase_if(round.order,
                [&](uint64_t key) { return round.marks[round.index.Find(key)] & kLeaving; });
}

std::vector<uint64_t> Record(Round& round, const std::vector<uint64_t>& keys,
                             const std::vector<size_t>& passing, size_t drawn) {
  const uint64_t key = keys[drawn];
  if (round.Used(drawn)) {
    // Drawn for a new round of those that pass; or, where another program gave the same
    // entry meanwhile, given again: it goes last, the others keep their place.
    const bool all_used = std::all_of(passing.begin(), passing.end(),
                                      [&](size_t index) { return round.Used(index); });
    if (all_used) {
      EndRoundOf(passing, round);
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
  const std::vector<size_t> distinct = DistinctPassing(passing, round);
  std::vector<size_t> candidates;
  for (size_t index : distinct) {
    if (!round.Used(index)) candidates.push_back(index);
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
  result.seen = Record(round, keys, passing, result.index);
  return result;
}

std::vector<uint64_t> RecordInRound(const std::vector<uint64_t>& seen,
                                    const std::vector<uint64_t>& keys,
                                    const std::vector<size_t>& passing, size_t drawn) {
  Round round = KnownRound(seen, keys);
  return Record(round, keys, passing, drawn);
}

}  // namespace plumo
