#ifndef PLUMO_SIGNATURE_ENTRY_KEYS_H_
#define PLUMO_SIGNATURE_ENTRY_KEYS_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "store/text_reader.h"

namespace plumo {

// The key of an entry's text: FNV-1a over its lines as a pass copies them, each ended
// alike, so that its place and the store's line ends change nothing.
class EntryKey {
 public:
  void AddLine(std::string_view line) {
    for (unsigned char c : line) Add(c);
    Add('\n');
  }
  uint64_t value() const { return value_; }

 private:
  void Add(unsigned char c) { value_ = (value_ ^ c) * 0x100000001B3ull; }
  uint64_t value_ = 0xCBF29CE484222325ull;
};

// A key of each entry that a run could draw, in the store's order: element i belongs to
// entry i + 1. The entries are those a signature pass draws among: the first `sigs`
// while Sigs leads to a closed entry, otherwise every closed entry, or entry 1 up to
// the end when the body closes none. Equal texts give equal keys. nullopt when the
// store has no [Body]; `store` stands at its first line and is closed here.
std::optional<std::vector<uint64_t>> DrawableEntryKeys(TextReader& store, int32_t sigs);

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_ENTRY_KEYS_H_
