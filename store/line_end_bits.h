#ifndef PLUMO_STORE_LINE_END_BITS_H_
#define PLUMO_STORE_LINE_END_BITS_H_

#include <cstddef>
#include <cstdint>

#include "store/line_ends.h"

namespace plumo {

// The bytes a mask of line ends covers.
inline constexpr size_t kLineEndBitsWidth = 64;

// Bit i is set where byte i of the 64 at `bytes` may end a line by `ends`: a CR, and in an
// LF file an LF too. Whether an LF belongs to the CR in front of it is the caller's to tell.
uint64_t LineEndBits(const char* bytes, LineEnds ends);

}  // namespace plumo

#endif  // PLUMO_STORE_LINE_END_BITS_H_
