#include "signature/key_index.h"

#include <atomic>

namespace plumo {

namespace {

std::atomic<uint64_t> indexes_built{0};

}  // namespace

KeyIndex::KeyIndex(const std::vector<uint64_t>& keys) : keys_(&keys), serial_(++indexes_built) {
  // Three places for every two keys: a probe still ends within a few places, and a large
  // store's table takes 6 bytes an entry instead of up to 16 at a power of two.
  slots_.assign(keys.size() + keys.size() / 2 + 1, 0);
  constexpr size_t kAhead = 16;  // inserts whose slot is fetched meanwhile: they fall anywhere
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i + kAhead < keys.size()) __builtin_prefetch(&slots_[SlotOf(keys[i + kAhead])], 1);
    for (size_t slot = SlotOf(keys[i]);; slot = Next(slot)) {
      if (slots_[slot] == 0) {
        slots_[slot] = static_cast<uint32_t>(i + 1);
        if (!first_.empty()) first_[i] = static_cast<uint32_t>(i);
        break;
      }
      if (keys[slots_[slot] - 1] == keys[i]) {
        NoteRepeat(i, slots_[slot] - 1);
        break;
      }
    }
  }
}

// The places of the first keys are their own until a key repeats: only then is a list of
// them made.
void KeyIndex::NoteRepeat(size_t i, uint32_t first) {
  if (first_.empty()) {
    first_.resize(keys_->size());
    for (size_t j = 0; j < i; ++j) first_[j] = static_cast<uint32_t>(j);
  }
  first_[i] = first;
}

size_t KeyIndex::SlotOf(uint64_t key) const {
  // Keys read from a saved round need not be well spread: mixed first, and the mixed
  // key's high bits scaled to the table.
  __extension__ using Wide = unsigned __int128;
  const uint64_t mixed = key * 0x9e3779b97f4a7c15ull;
  return static_cast<size_t>(static_cast<Wide>(mixed) * slots_.size() >> 64);
}

size_t KeyIndex::Find(uint64_t key) const {
  for (size_t slot = SlotOf(key);; slot = Next(slot)) {
    const uint32_t held = slots_[slot];
    if (held == 0) return kNone;
    if ((*keys_)[held - 1] == key) return held - 1;
  }
}

}  // namespace plumo
