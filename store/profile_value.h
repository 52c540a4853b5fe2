#ifndef PLUMO_STORE_PROFILE_VALUE_H_
#define PLUMO_STORE_PROFILE_VALUE_H_

#include <cstdint>
#include <string_view>

namespace plumo {

// Reads the text of a key as a signed 32-bit integer: optional blanks, an optional
// sign, then decimal digits or '$' and hexadecimal digits ("0x" in front counts as '$').
// Anything else, or a number out of range, gives `fallback`.
int32_t ParseProfileInteger(std::string_view text, int32_t fallback);

// An integer with default 0 (false) or 1 (true); any nonzero value is true.
bool ParseProfileBoolean(std::string_view text, bool fallback);

}  // namespace plumo

#endif  // PLUMO_STORE_PROFILE_VALUE_H_
