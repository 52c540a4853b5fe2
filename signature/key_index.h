#ifndef PLUMO_SIGNATURE_KEY_INDEX_H_
#define PLUMO_SIGNATURE_KEY_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plumo {

// Where each distinct key of a list first occurs: one flat table of 4-byte places, two
// thirds full at most, built in one pass, so that a round over a large store costs no
// allocation per entry and about 6 bytes an entry.
// Lists of up to 2^32 - 1 keys.
// `keys` must outlive it and stay unchanged.
class KeyIndex {
 public:
  static constexpr size_t kNone = SIZE_MAX;

  explicit KeyIndex(const std::vector<uint64_t>& keys);

  // The place in `keys` of the first element equal to `key`, or kNone.
  size_t Find(uint64_t key) const;
  const std::vector<uint64_t>& keys() const { return *keys_; }
  // For a run of Finds at random places: starts fetching what Find(key) reads, first its
  // place in the table, then, some Finds later, the key that place holds.
  void FetchPlace(uint64_t key) const { __builtin_prefetch(&slots_[SlotOf(key)]); }
  void FetchHeld(uint64_t key) const {
    const uint32_t held = slots_[SlotOf(key)];
    if (held != 0) __builtin_prefetch(&(*keys_)[held - 1]);
  }
  // Find(keys[i]), for an element of the list.
  size_t FirstOf(size_t i) const { return first_.empty() ? i : first_[i]; }
  // Tells this index and its copies from every other one built in this program, which may
  // lie at the same address.
  uint64_t serial() const { return serial_; }

 private:
  size_t SlotOf(uint64_t key) const;
  size_t Next(size_t slot) const { return slot + 1 == slots_.size() ? 0 : slot + 1; }
  void NoteRepeat(size_t i, uint32_t first);

  const std::vector<uint64_t>* keys_;
  uint64_t serial_;
  std::vector<uint32_t> slots_;  // 0 when empty, else 1 + a place in keys
  std::vector<uint32_t> first_;  // FirstOf each element; empty while no key repeats
};

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_KEY_INDEX_H_
