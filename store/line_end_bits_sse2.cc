// The masks of line ends with SSE2, which every x86-64 processor has: 16 bytes a compare.

#include <emmintrin.h>

#include <cstring>

#include "store/line_end_bits.h"

namespace plumo {

namespace {

uint64_t MaskOf(const char* bytes, LineEnds ends) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  uint64_t bits = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    __m128i found = _mm_cmpeq_epi8(chunk, cr);
    if (ends == LineEnds::kLf) found = _mm_or_si128(found, _mm_cmpeq_epi8(chunk, lf));
    bits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(found))} << (16 * part);
  }
  return bits;
}

}  // namespace

void LineEndBits(const char* bytes, size_t size, LineEnds ends, uint64_t* masks) {
  size_t at = 0;
  for (; size - at >= kLineEndBitsWidth; at += kLineEndBitsWidth) {
    *masks++ = MaskOf(bytes + at, ends);
  }
  if (at == size) return;
  // The last bytes, in a copy: zeros end no line.
  char copy[kLineEndBitsWidth] = {};
  std::memcpy(copy, bytes + at, size - at);
  *masks = MaskOf(copy, ends);
}

}  // namespace plumo
