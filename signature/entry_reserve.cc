#include "signature/entry_reserve.h"

#include <algorithm>
#include <optional>

namespace plumo {

EntryReserve::EntryReserve(TextReader& store) : from_(store.Tell()) {
  const std::optional<FileIdentity> identity = store.Identity();
  if (identity) size_ = identity->size;
}

size_t EntryReserve::Expected(uint64_t read_to, size_t entries) const {
  if (entries != kSample) return 0;
  const uint64_t read = read_to - from_;
  if (read == 0 || size_ <= read_to) return 0;
  // A tenth more than the entries so far promise, so that a store of even entries
  // needs no second reservation.
  const uint64_t expected = (size_ - from_) / read * kSample * 11 / 10;
  return static_cast<size_t>(std::min<uint64_t>(expected, kLargest));
}

}  // namespace plumo
