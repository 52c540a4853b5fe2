#ifndef PLUMO_SIGNATURE_ENTRY_RESERVE_H_
#define PLUMO_SIGNATURE_ENTRY_RESERVE_H_

#include <cstddef>
#include <cstdint>

#include "store/text_reader.h"

namespace plumo {

// Room for a store's entries made once, from how far into the store the first ones
// reached, instead of by doubling: each doubling touches new pages and copies the old
// ones, and may leave twice the room the entries need.
class EntryReserve {
 public:
  static constexpr size_t kSample = 1024;
  // The most a guess reserves: a store whose first entries are short and the rest long
  // is not held to a guess that large.
  static constexpr uint64_t kLargest = uint64_t{1} << 22;

  // `store` stands at the first entry.
  explicit EntryReserve(TextReader& store);
  // After `entries` were read, the last of them ending before `read_to` (an offset in the
  // store): how many entries to make room for, once, when the first kSample are read; 0
  // otherwise.
  size_t Expected(uint64_t read_to, size_t entries) const;

 private:
  uint64_t from_ = 0;
  uint64_t size_ = 0;
};

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_ENTRY_RESERVE_H_
