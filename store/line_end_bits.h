#ifndef PLUMO_STORE_LINE_END_BITS_H_
#define PLUMO_STORE_LINE_END_BITS_H_

#include <cstddef>
#include <cstdint>

#include "store/line_ends.h"

namespace plumo {

// The bytes one mask of line ends covers.
inline constexpr size_t kLineEndBitsWidth = 64;

// Masks of the line ends in [bytes, bytes + size), one for each 64 bytes from the first,
// into `masks` (room for (size + 63) / 64): bit i of mask m is set where byte 64 m + i
// may end a line by `ends`, a CR, and in an LF file an LF too. Whether an LF belongs to
// the CR in front of it is the caller's to tell. Reads no byte outside the range.
void LineEndBits(const char* bytes, size_t size, LineEnds ends, uint64_t* masks);

}  // namespace plumo

#endif  // PLUMO_STORE_LINE_END_BITS_H_
