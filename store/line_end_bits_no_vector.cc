// The masks of line ends a byte at a time, for processors without the SSE2 ones.

#include "store/line_end_bits.h"

namespace plumo {

void LineEndBits(const char* bytes, size_t size, LineEnds ends, uint64_t* masks) {
  for (size_t at = 0; at < size; at += kLineEndBitsWidth) {
    uint64_t bits = 0;
    for (size_t i = 0; i < kLineEndBitsWidth && at + i < size; ++i) {
      const char byte = bytes[at + i];
      bits |= uint64_t{byte == '\r' || (ends == LineEnds::kLf && byte == '\n')} << i;
    }
    *masks++ = bits;
  }
}

}  // namespace plumo
