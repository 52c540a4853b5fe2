#include "signature/round_draw.h"

#include <algorithm>
#include <optional>

#include "signature/key_index.h"

namespace plumo {

namespace {

// What is known of each distinct key, at the place of its first entry.
// kMet and kPicking mark a key of `passing` met in each of the draw's two passes over it.
enum Mark : uint8_t { kUsed = 1, kMet = 2, kPicking = 4, kLeaving = 8 };

// The round as far as the store still has its entries, each key once.
struct Round {
  explicit Round(const KeyIndex& index) : index(index), marks(index.keys().size(), 0) {}
  Round(const KeyIndex& index, std::vector<uint8_t> marks)
      : index(index), marks(std::move(marks)) {}

  bool Used(size_t entry) const { return marks[index.FirstOf(entry)] & kUsed; }

  const KeyIndex& index;
  std::vector<uint8_t> marks;
  std::vector<uint64_t> order;  // draw order
};

// Marks the keys of `seen` that the store has, each once, and calls `keep(i)` for each
// place i of them in order.
template <typename Keep>
void MarkKnown(std::span<const uint64_t> seen, Round& round, Keep keep) {
  // The keys fall anywhere in the table: what each Find reads is fetched a few ahead.
  constexpr size_t kPlaceAhead = 16;
  constexpr size_t kHeldAhead = 8;
  for (size_t i = 0; i < seen.size(); ++i) {
    if (i + kPlaceAhead < seen.size()) round.index.FetchPlace(seen[i + kPlaceAhead]);
    if (i + kHeldAhead < seen.size()) round.index.FetchHeld(seen[i + kHeldAhead]);
    const uint64_t key = seen[i];
    const size_t first = round.index.Find(key);
    if (first == KeyIndex::kNone || round.marks[first] & kUsed) continue;
    round.marks[first] |= kUsed;
    keep(i);
  }
}

// The round made of `seen`, in its place, so that a long round is not held twice.
Round KnownRound(std::vector<uint64_t> seen, const KeyIndex& index) {
  Round round(index);
  size_t kept = 0;
  MarkKnown(seen, round, [&](size_t i) { seen[kept++] = seen[i]; });
  seen.resize(kept);
  round.order = std::move(seen);
  return round;
}

// The marks of the round alone, and of its order only the last key, for a draw that
// makes no round; the places of `seen` kept go to `kept`.
Round KnownMarks(const std::vector<uint64_t>& seen, const KeyIndex& index,
                 std::vector<bool>& kept) {
  Round round(index);
  kept.assign(seen.size(), false);
  std::optional<size_t> last;
  MarkKnown(seen, round, [&](size_t i) {
    kept[i] = true;
    last = i;
  });
  if (last) round.order.push_back(seen[*last]);
  return round;
}

// Ends the round of `passing` in `round`: their keys leave it, the others' stay.
void EndRoundOf(PassingEntries passing, Round& round) {
  for (size_t index : passing) round.marks[round.index.FirstOf(index)] |= kLeaving;
  std::erase_if(round.order,
                [&](uint64_t key) { return round.marks[round.index.Find(key)] & kLeaving; });
}

std::vector<uint64_t> Record(Round& round, PassingEntries passing, size_t drawn) {
  const uint64_t key = round.index.keys()[drawn];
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

// The `wanted`-th of `passing` that is the first of its key there and that `takes`.
template <typename Takes>
size_t NthDistinct(PassingEntries passing, Round& round, size_t wanted, Takes takes) {
  for (size_t index : passing) {
    uint8_t& mark = round.marks[round.index.FirstOf(index)];
    if (mark & kPicking) continue;
    mark |= kPicking;
    if (takes(mark, index) && wanted-- == 0) return index;
  }
  return passing.front();  // not reached: `wanted` is below their count
}

// The candidates, each key of `passing` once at its first entry there, are counted and
// then the one drawn is found, so that no list of them is made.
size_t Drawn(Round& round, PassingEntries passing, const DrawBelowBound& draw) {
  const std::vector<uint64_t>& keys = round.index.keys();
  size_t distinct = 0;
  size_t unused = 0;
  for (size_t index : passing) {
    uint8_t& mark = round.marks[round.index.FirstOf(index)];
    if (mark & kMet) continue;
    mark |= kMet;
    ++distinct;
    if (!(mark & kUsed)) ++unused;
  }
  if (unused > 0) {
    const size_t wanted = draw(static_cast<uint32_t>(unused));
    return NthDistinct(passing, round, wanted,
                       [](uint8_t mark, size_t) { return !(mark & kUsed); });
  }
  // All were given: a new round of them, which the entry given last does not open
  // unless it is the only one.
  const bool spare_last = distinct > 1 && !round.order.empty() &&
                          round.marks[round.index.Find(round.order.back())] & kMet;
  const uint64_t last = spare_last ? round.order.back() : 0;
  const size_t wanted = draw(static_cast<uint32_t>(distinct - (spare_last ? 1 : 0)));
  return NthDistinct(passing, round, wanted,
                     [&](uint8_t, size_t index) { return !spare_last || keys[index] != last; });
}

}  // namespace

RoundDraw DrawInRound(const std::vector<uint64_t>& seen, const KeyIndex& index,
                      PassingEntries passing, const DrawBelowBound& draw) {
  // Room for the key drawn at once: the round is not copied twice.
  std::vector<uint64_t> order;
  order.reserve(seen.size() + 1);
  order.assign(seen.begin(), seen.end());
  Round round = KnownRound(std::move(order), index);
  RoundDraw result;
  result.index = Drawn(round, passing, draw);
  result.seen = Record(round, passing, result.index);
  return result;
}

size_t DrawnInRound(const std::vector<uint64_t>& seen, const KeyIndex& index,
                    PassingEntries passing, const DrawBelowBound& draw, RoundReading* reading) {
  Round round = KnownMarks(seen, index, reading->kept_);
  const size_t drawn = Drawn(round, passing, draw);
  reading->marks_ = std::move(round.marks);
  return drawn;
}

std::vector<uint64_t> RecordAfterReading(std::vector<uint64_t> seen, const KeyIndex& index,
                                         PassingEntries passing, size_t drawn,
                                         RoundReading reading) {
  size_t kept = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    if (reading.kept_[i]) seen[kept++] = seen[i];
  }
  seen.resize(kept);
  Round round(index, std::move(reading.marks_));
  round.order = std::move(seen);
  return Record(round, passing, drawn);
}

RoundDraw DrawInRound(const std::vector<uint64_t>& seen, const std::vector<uint64_t>& keys,
                      PassingEntries passing, const DrawBelowBound& draw) {
  return DrawInRound(seen, KeyIndex(keys), passing, draw);
}

std::vector<uint64_t> RecordInRound(std::vector<uint64_t> seen, const KeyIndex& index,
                                    PassingEntries passing, size_t drawn) {
  Round round = KnownRound(std::move(seen), index);
  return Record(round, passing, drawn);
}

std::vector<uint64_t> RecordInRound(const std::vector<uint64_t>& seen,
                                    const std::vector<uint64_t>& keys, PassingEntries passing,
                                    size_t drawn) {
  return RecordInRound(seen, KeyIndex(keys), passing, drawn);
}

RoundMarks::RoundMarks(const KeyIndex& index)
    : index_(&index), serial_(index.serial()), marks_(index.keys().size(), 0) {}

void RoundMarks::Add(std::span<const uint64_t> keys) {
  Round round(*index_, std::move(marks_));
  const size_t first = kept_.size();
  kept_.resize(first + keys.size(), false);
  MarkKnown(keys, round, [&](size_t i) {
    kept_[first + i] = true;
    last_ = keys[i];
  });
  marks_ = std::move(round.marks);
}

size_t RoundMarks::Drawn(PassingEntries passing, const DrawBelowBound& draw) {
  // A draw's own marks, where an earlier one was not recorded, go first.
  for (uint8_t& mark : marks_) mark &= kUsed;
  Round round(*index_, std::move(marks_));
  if (last_) round.order.push_back(*last_);
  const size_t drawn = plumo::Drawn(round, passing, draw);
  marks_ = std::move(round.marks);
  return drawn;
}

// As Record on a round held whole, one key at a time.
void RoundMarks::Record(PassingEntries passing, size_t drawn) {
  Round round(*index_, std::move(marks_));
  drawn_ = drawn;
  drawn_key_ = index_->keys()[drawn];
  staying_ = 0;
  drops_drawn_ = ends_round_ = false;
  if (round.Used(drawn)) {
    ends_round_ = std::all_of(passing.begin(), passing.end(),
                              [&](size_t index) { return round.Used(index); });
    drops_drawn_ = !ends_round_;
    if (ends_round_) {
      for (size_t index : passing) round.marks[index_->FirstOf(index)] |= kLeaving;
    }
  }
  marks_ = std::move(round.marks);
  next_ = 0;
}

bool RoundMarks::Keeps(uint64_t key) {
  if (next_ >= kept_.size() || !kept_[next_++]) return false;
  if (drops_drawn_ && key == drawn_key_) return false;
  if (ends_round_ && marks_[index_->Find(key)] & kLeaving) return false;
  ++staying_;
  return true;
}

void RoundMarks::Recorded() {
  // The draw's own marks go, and the keys that left the round.
  for (uint8_t& mark : marks_) mark = mark & kLeaving ? 0 : mark & kUsed;
  marks_[index_->FirstOf(drawn_)] |= kUsed;
  kept_.assign(staying_ + 1, true);
  last_ = drawn_key_;
  next_ = 0;
  drops_drawn_ = ends_round_ = false;
}

}  // namespace plumo
