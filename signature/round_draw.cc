#include "signature/round_draw.h"

#include <algorithm>
#include <utility>

namespace plumo {

Round::Round(const std::vector<uint64_t>& seen, std::vector<uint64_t> keys,
             const std::vector<size_t>& passing)
    : keys_(std::move(keys)) {
  // Keys of entries no longer drawable leave the round, and a key seen twice counts once.
  std::unordered_set<uint64_t> drawable(keys_.begin(), keys_.end());
  used_.reserve(seen.size());
  for (uint64_t key : seen) {
    if (drawable.count(key) && used_.insert(key).second) order_.push_back(key);
  }
  std::unordered_set<uint64_t> met;
  met.reserve(passing.size());
  for (size_t index : passing) {
    if (!met.insert(keys_[index]).second) continue;
    distinct_.push_back(index);
    if (!used_.count(keys_[index])) unused_.push_back(index);
  }
}

size_t Round::Draw(const DrawBelowBound& draw) const {
  if (!unused_.empty()) return unused_[draw(static_cast<uint32_t>(unused_.size()))];
  // Every one that passes was given: a new round of them, which the entry drawn last
  // does not open unless it is the only one.
  const uint64_t* last = order_.empty() ? nullptr : &order_.back();
  auto is_last = [&](size_t index) { return last && keys_[index] == *last; };
  const bool skip_last =
      distinct_.size() > 1 && std::any_of(distinct_.begin(), distinct_.end(), is_last);
  size_t wanted = draw(static_cast<uint32_t>(distinct_.size() - (skip_last ? 1 : 0)));
  for (size_t index : distinct_) {
    if (skip_last && is_last(index)) continue;
    if (wanted-- == 0) return index;
  }
  return distinct_.front();
}

void Round::StartAnew(uint64_t drawn) {
  std::unordered_set<uint64_t> leaving;
  for (size_t index : distinct_) leaving.insert(keys_[index]);
  std::erase_if(order_, [&](uint64_t key) { return leaving.count(key) > 0; });
  for (uint64_t key : leaving) used_.erase(key);
  unused_.clear();
  for (size_t index : distinct_) {
    if (keys_[index] != drawn) unused_.push_back(index);
  }
}

void Round::Record(size_t drawn) {
  const uint64_t key = keys_[drawn];
  if (!used_.count(key)) {
    auto slot = std::find_if(unused_.begin(), unused_.end(),
                             [&](size_t index) { return keys_[index] == key; });
    if (slot != unused_.end()) {
      *slot = unused_.back();
      unused_.pop_back();
    }
  } else if (unused_.empty()) {
    StartAnew(key);  // drawn for a new round of those that pass
  } else {
    // Another program gave the same entry meanwhile: it goes last, the others keep
    // their place.
    std::erase(order_, key);
  }
  order_.push_back(key);
  used_.insert(key);
}

RoundDraw DrawInRound(const std::vector<uint64_t>& seen, const std::vector<uint64_t>& keys,
                      const std::vector<size_t>& passing, const DrawBelowBound& draw) {
  Round round(seen, keys, passing);
  RoundDraw result;
  result.index = round.Draw(draw);
  round.Record(result.index);
  result.seen = round.seen();
  return result;
}

std::vector<uint64_t> RecordInRound(const std::vector<uint64_t>& seen,
                                    const std::vector<uint64_t>& keys,
                                    const std::vector<size_t>& passing, size_t drawn) {
  Round round(seen, keys, passing);
  round.Record(drawn);
  return round.seen();
}

}  // namespace plumo
