// The mask of line ends a byte at a time, for processors without the SSE2 one.

#include "store/line_end_bits.h"

namespace plumo {

uint64_t LineEndBits(const char* bytes, LineEnds ends) {
  uint64_t bits = 0;
  for (size_t i = 0; i < kLineEndBitsWidth; ++i) {
    const bool end = bytes[i] == '\r' || (ends == LineEnds::kLf && bytes[i] == '\n');
    bits |= uint64_t{end} << i;
  }
  return bits;
}

}  // namespace plumo
