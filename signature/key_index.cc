#include "signature/key_index.h"

#include <bit>

namespace plumo {

KeyIndex::KeyIndex(const std::vector<uint64_t>& keys) : keys_(&keys) {
  // At most half full, so that a probe ends soon.
  const size_t size = std::bit_ceil(keys.size() * 2 + 2);
  shift_ = 64 - std::countr_zero(size);
  slots_.assign(size, 0);
  first_.resize(keys.size());
  constexpr size_t kAhead = 16;  // inserts whose slot is fetched meanwhile: they fall anywhere
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i + kAhead < keys.size()) __builtin_prefetch(&slots_[SlotOf(keys[i + kAhead])], 1);
    for (size_t slot = SlotOf(keys[i]);; slot = (slot + 1) & (size - 1)) {
      if (slots_[slot] == 0) {
        slots_[slot] = static_cast<uint32_t>(i + 1);
        first_[i] = static_cast<uint32_t>(i);
        break;
      }
      if (keys[slots_[slot] - 1] == keys[i]) {
        first_[i] = slots_[slot] - 1;
        break;
      }
    }
  }
}

size_t KeyIndex::SlotOf(uint64_t key) const {
  // Keys read from a saved round need not be well spread: mixed first.
  return static_cast<size_t>((key * 0x9e3779b97f4a7c15ull) >> shift_ & (slots_.size() - 1));
}

size_t KeyIndex::Find(uint64_t key) const {
  const size_t mask = slots_.size() - 1;
  for (size_t slot = SlotOf(key);; slot = (slot + 1) & mask) {
    const uint32_t held = slots_[slot];
    if (held == 0) return kNone;
    if ((*keys_)[held - 1] == key) return held - 1;
  }
}

}  // namespace plumo
