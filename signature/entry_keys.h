#ifndef PLUMO_SIGNATURE_ENTRY_KEYS_H_
#define PLUMO_SIGNATURE_ENTRY_KEYS_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "store/text_reader.h"

namespace plumo {

// The key of an entry's text, from its lines as a pass copies them, so that its place and
// the store's line ends change nothing. Each line is taken 16 bytes a step, its length
// mixed into its last step, and its hash folded into the entry's, so that line breaks
// count. Bytes are read as little-endian words on every system: a saved round's keys
// mean the same everywhere.
class EntryKey {
 public:
  void AddLine(std::string_view line) { value_ = Mix(value_ ^ LineHash(line), kFold); }
  uint64_t value() const { return Mix(value_, kFinal); }

 private:
  // The low byte of kBlock is CR, which no line holds, so that a step never multiplies by 0.
  static constexpr uint64_t kBlock = 0xe7037ed1a0b4280dull;
  static constexpr uint64_t kLength = 0xa0761d6478bd642full;
  static constexpr uint64_t kFold = 0x8ebc6af09c88c6e3ull;
  static constexpr uint64_t kFinal = 0x589965cc75374cc3ull;

  static uint64_t Mix(uint64_t a, uint64_t b) {
    __extension__ using Wide = unsigned __int128;
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
  }
  static uint64_t Load(const char* p, size_t bytes) {
    uint64_t word = 0;
    std::memcpy(&word, p, bytes);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
  }
  static uint64_t LineHash(std::string_view line) {
    const char* p = line.data();
    size_t n = line.size();
    uint64_t hash = n * kLength;
    for (; n > 16; p += 16, n -= 16) hash = Mix(Load(p, 8) ^ hash, Load(p + 8, 8) ^ kBlock);
    // The last 1 to 16 bytes, in two words that together hold each of them; the length
    // tells them apart.
    uint64_t a = 0;
    uint64_t b = 0;
    if (n > 8) {
      a = Load(p, 8);
      b = Load(p + n - 8, 8);
    } else if (n >= 4) {
      a = Load(p, 4) << 32 | Load(p + n - 4, 4);
    } else if (n > 0) {
      const auto byte = [&](size_t i) {
        return static_cast<uint64_t>(static_cast<unsigned char>(p[i]));
      };
      a = byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1);
    }
    return Mix(a ^ hash ^ (n + 1), b ^ kBlock);
  }

  uint64_t value_ = 0x2d358dccaa6c78a5ull;
};

// A key of each entry that a run could draw, in the store's order: element i belongs to
// entry i + 1. The entries are those a signature pass draws among: the first `sigs`
// while Sigs leads to a closed entry, otherwise every closed entry, or entry 1 up to
// the end when the body closes none. Equal texts give equal keys. nullopt when the
// store has no [Body]; `store` stands at its first line and is closed here.
std::optional<std::vector<uint64_t>> DrawableEntryKeys(TextReader& store, int32_t sigs);

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_ENTRY_KEYS_H_
