#ifndef PLUMO_SIGNATURE_SEEN_KEYS_H_
#define PLUMO_SIGNATURE_SEEN_KEYS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plumo {

// The text of a saved round: one entry key a line, 16 hexadecimal digits, in draw
// order, each line ended by LF.
std::string FormatSeenKeys(std::span<const uint64_t> keys);

// The keys of such a text; a line may end in CR LF, and the last line may lack its end.
// nullopt for any other text (a line that is not 16 hexadecimal digits, an empty line),
// which starts a new round.
std::optional<std::vector<uint64_t>> ParseSeenKeys(std::string_view text);

// The longest text that a round of `entries` entries can have, with CR LF line ends: a
// longer file is no round of this store, and is not read further.
inline size_t LongestSeenText(size_t entries) { return (entries + 1) * 18; }

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_SEEN_KEYS_H_
