/*
 * Keeps a bounded array of marks sorted by entry, which Note fills and AtOrBefore searches, both
 * by halving.
 */
#include "signature/entry_marks.h"

#include <algorithm>

namespace plumo {

void EntryMarks::Note(int64_t entry, uint64_t offset) {
  if (entry <= 0 || entry % spacing_ != 0) return;
  auto begin = marks_.begin();
  auto end = begin + size_;
  auto at = std::lower_bound(begin, end, entry,
                             [](const Mark& mark, int64_t value) { return mark.entry < value; });
  if (at != end && at->entry == entry) return;
  if (size_ == kCapacity) {
    // Marks 16 to 1024 fill all 64 places; noting 1040 then leaves the 32 multiples of 32, and
    // 1040, not being one, is skipped. The fresh call tests this again, finds the new position,
    // and doubles once more if nothing was dropped.
    DropEveryOther();
    Note(entry, offset);
    return;
  }
  std::move_backward(at, end, end + 1);
  *at = {entry, offset};
  ++size_;
}

std::optional<EntryMarks::Mark> EntryMarks::AtOrBefore(int64_t entry) const {
  auto begin = marks_.begin();
  auto end = begin + size_;
  auto after = std::upper_bound(begin, end, entry,
                                [](int64_t value, const Mark& mark) { return value < mark.entry; });
  if (after == begin) return std::nullopt;
  return *(after - 1);
}

void EntryMarks::DropEveryOther() {
  spacing_ *= 2;
  size_t kept = 0;
  for (size_t i = 0; i < size_; ++i) {
    if (marks_[i].entry % spacing_ == 0) marks_[kept++] = marks_[i];
  }
  size_ = kept;
}

}  // namespace plumo
