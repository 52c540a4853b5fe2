#ifndef PLUMO_SIGNATURE_ENTRY_MARKS_H_
#define PLUMO_SIGNATURE_ENTRY_MARKS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace plumo {

// Where entries of a store's body begin, noted while a pass reads past them, so that a
// later pass over the same file starts near the entry it wants. Entries are noted at
// every `spacing()`-th number; when all places are taken, every other mark goes and the
// spacing doubles, so the marks stay spread over all of the body read, in constant
// memory.
class EntryMarks {
 public:
  struct Mark {
    int64_t entry = 0;    // from 1
    uint64_t offset = 0;  // its first byte
  };
  static constexpr size_t kCapacity = 64;
  static constexpr int64_t kFirstSpacing = 16;

  int64_t spacing() const { return spacing_; }
  // The first entry after `entry` that Note would keep.
  int64_t NextToNote(int64_t entry) const { return (entry / spacing_ + 1) * spacing_; }
  // Keeps that entry `entry` begins at `offset`, when its number is one to keep.
  void Note(int64_t entry, uint64_t offset);
  // The mark of the last entry at or before `entry`, if any.
  std::optional<Mark> AtOrBefore(int64_t entry) const;

 private:
  void DropEveryOther();

  std::array<Mark, kCapacity> marks_{};  // by entry, the first size_ in use
  size_t size_ = 0;
  int64_t spacing_ = kFirstSpacing;
};

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_ENTRY_MARKS_H_
