#ifndef PLUMO_SIGNATURE_SEEN_KEYS_H_
#define PLUMO_SIGNATURE_SEEN_KEYS_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plumo {

// The text of a saved round: one entry key a line, 16 hexadecimal digits, in draw
// order, each line ended by LF.
std::string FormatSeenKeys(std::span<const uint64_t> keys);

// The keys of such a text; a line may end in CR LF, and the last line may lack its end.
// nullopt for any other text (a line that is not 16 hexadecimal digits, an empty line),
// which starts a new round.
std::optional<std::vector<uint64_t>> ParseSeenKeys(std::string_view text);

// The same, for a text read piece by piece, so that a long round is never held whole as
// text: the keys of the pieces given to Add, in their order, once Finish is called.
class SeenKeysReader {
 public:
  // Room for `expected` keys is made at once.
  explicit SeenKeysReader(size_t expected = 0) { keys_.reserve(expected); }
  // Hands each key to `each` as it is read instead, so that not even the keys are held;
  // Finish then gives no keys, but still tells whether the text is a round.
  explicit SeenKeysReader(std::function<void(uint64_t)> each) : each_(std::move(each)) {}
  // Returns false once the text so far is no round: the rest need not be read.
  bool Add(std::string_view piece);
  std::optional<std::vector<uint64_t>> Finish();

 private:
  bool TakeLine(std::string_view line);
  bool KeepPartial(std::string_view line);

  std::vector<uint64_t> keys_;
  std::function<void(uint64_t)> each_;
  std::string partial_;  // a line that the last piece did not end
  bool failed_ = false;
};

// The longest text that a round of `entries` entries can have, with CR LF line ends: a
// longer file is no round of this store, and is not read further.
inline size_t LongestSeenText(size_t entries) { return (entries + 1) * 18; }

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_SEEN_KEYS_H_
