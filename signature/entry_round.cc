#include "signature/entry_round.h"

#include <utility>

namespace plumo {

void EntryRound::Update(const std::vector<uint64_t>& keys) {
  first_index_.clear();
  for (size_t i = 0; i < keys.size(); ++i) first_index_.try_emplace(keys[i], i);
  // Entries removed since drop out of the round; entries added join it.
  std::erase_if(used_, [&](uint64_t key) { return !first_index_.count(key); });
  unused_.clear();
  for (const auto& [key, index] : first_index_) {
    if (!used_.count(key)) unused_.push_back(key);
  }
}

std::optional<size_t> EntryRound::Next(const Draw& draw) {
  if (first_index_.empty()) return std::nullopt;
  size_t candidates = unused_.size();
  if (unused_.empty()) {
    // Every entry was used: a new round, which the last one does not open. It waits
    // at the end, out of this draw. Within a round it is used, so never unused.
    used_.clear();
    for (const auto& [key, index] : first_index_) {
      if (key != last_) unused_.push_back(key);
    }
    candidates = unused_.size();
    if (last_ && first_index_.count(*last_)) unused_.push_back(*last_);
    if (candidates == 0) candidates = 1;  // it is the only entry
  }
  const size_t pick = draw(static_cast<uint32_t>(candidates));
  const uint64_t key = unused_[pick];
  unused_[pick] = unused_.back();
  unused_.pop_back();
  used_.insert(key);
  last_ = key;
  return first_index_.at(key);
}

}  // namespace plumo
