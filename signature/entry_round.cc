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

std::optional<EntryRound::Pick> EntryRound::Draw(const DrawBelow& draw) const {
  if (first_index_.empty()) return std::nullopt;
  Pick pick;
  if (!unused_.empty()) {
    pick.slot = draw(static_cast<uint32_t>(unused_.size()));
    pick.key = unused_[pick.slot];
  } else {
    // Every entry was used: a new round, which the last one does not open, unless it
    // is the only entry.
    pick.new_round = true;
    const size_t others = first_index_.size() - (last_ && first_index_.count(*last_) ? 1 : 0);
    size_t wanted = others == 0 ? 0 : draw(static_cast<uint32_t>(others));
    for (const auto& [key, index] : first_index_) {
      if (others > 0 && key == last_) continue;
      if (wanted-- == 0) {
        pick.key = key;
        break;
      }
    }
  }
  pick.index = first_index_.at(pick.key);
  return pick;
}

void EntryRound::Commit(const Pick& pick) {
  if (pick.new_round) {
    used_.clear();
    unused_.clear();
    for (const auto& [key, index] : first_index_) {
      if (key != pick.key) unused_.push_back(key);
    }
  } else {
    unused_[pick.slot] = unused_.back();
    unused_.pop_back();
  }
  used_.insert(pick.key);
  last_ = pick.key;
}

std::optional<size_t> EntryRound::Next(const DrawBelow& draw) {
  const std::optional<Pick> pick = Draw(draw);
  if (!pick) return std::nullopt;
  Commit(*pick);
  return pick->index;
}

}  // namespace plumo
