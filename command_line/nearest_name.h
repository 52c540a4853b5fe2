#ifndef PLUMO_COMMAND_LINE_NEAREST_NAME_H_
#define PLUMO_COMMAND_LINE_NEAREST_NAME_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plumo {

// The one of `names` that `typed` was most likely meant to be, for a "did you mean":
// the nearest by edit distance (a swap of two neighbours counts as one edit) within
// one edit for a word of up to four characters and two for a longer one, or the only
// name that begins with `typed`. nullopt when none is that near, or two are.
std::optional<std::string> NearestName(std::string_view typed, std::span<const std::string> names);

}  // namespace plumo

#endif  // PLUMO_COMMAND_LINE_NEAREST_NAME_H_
