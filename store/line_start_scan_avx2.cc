// The line-start scan with AVX2, for x86-64 processors that have it.
//
// Each step compares 64 bytes with `first`, CR, LF and 0x1A and works on the resulting
// bit masks, bit i standing for byte i: a line begins at byte i when byte i-1 ends a
// line, and the bit for byte -1 comes from the step before. Only a hit at the count-th
// line or a 0x1A byte leaves the loop.
//
// Everything below is inlined into one function and vectors are turned into masks at
// once: 64-bit Windows compilers do not align the stack for spilled 32-byte vectors.

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "store/line_start_scan.h"

namespace plumo {

namespace {

#define PLUMO_AVX2 __attribute__((target("avx2,popcnt")))

constexpr char kEndOfText = 0x1A;
constexpr size_t kStep = 64;

struct Masks {
  uint64_t first;
  uint64_t cr;
  uint64_t lf;
  uint64_t eot;
};

PLUMO_AVX2 inline __attribute__((always_inline)) uint64_t Matches(const char* bytes, char value) {
  const __m256i wanted = _mm256_set1_epi8(value);
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
  uint32_t low_bits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
  uint32_t high_bits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
  return low_bits | static_cast<uint64_t>(high_bits) << 32;
}

PLUMO_AVX2 inline __attribute__((always_inline)) Masks Classify(const char* bytes, char first) {
  return {Matches(bytes, first), Matches(bytes, '\r'), Matches(bytes, '\n'),
          Matches(bytes, kEndOfText)};
}

bool Bit(uint64_t mask, size_t i) { return (mask >> i) & 1; }

// The position of the n-th set bit (n >= 1) of a mask that has at least n.
size_t NthBit(uint64_t mask, int64_t n) {
  for (; n > 1; --n) mask &= mask - 1;
  return __builtin_ctzll(mask);
}

PLUMO_AVX2 LineStartScan ScanLineStartsAvx2(const char* begin, const char* end, char first,
                                            int64_t count, LineState state, LineEnds ends) {
  if (count <= 0) return {begin, 0, false, state};
  // Bit 0 of each: the state in front of the step's first byte.
  uint64_t line_start_in = state.at_line_start;
  uint64_t cr_in = state.after_cr;
  int64_t found = 0;
  char tail[kStep];
  for (const char* p = begin; p < end; p += kStep) {
    const size_t size = std::min<size_t>(kStep, end - p);
    const char* bytes = p;
    if (size < kStep) {
      // Zero bytes behind the range match none of CR, LF and 0x1A; `valid` drops a zero
      // `first`.
      std::memset(tail, 0, kStep);
      std::memcpy(tail, p, size);
      bytes = tail;
    }
    const uint64_t valid = size < kStep ? (uint64_t{1} << size) - 1 : ~uint64_t{0};
    const Masks m = Classify(bytes, first);
    const uint64_t after_cr = (m.cr << 1) | cr_in;
    // Bit i: a line begins right after byte i.
    const uint64_t line_end = ends == LineEnds::kLf ? m.cr | m.lf : m.cr | (m.lf & after_cr);
    const uint64_t line_start = (line_end << 1) | line_start_in;
    // Everything from the first 0x1A on is outside the text; no 0x1A keeps all.
    const uint64_t in_text = (m.eot & (0 - m.eot)) - 1;
    const uint64_t hits = m.first & line_start & in_text & valid;
    const int64_t here = __builtin_popcountll(hits);
    if (here >= count - found) {
      const size_t at = NthBit(hits, count - found);
      return {p + at, count, false, {true, Bit(after_cr, at)}};
    }
    found += here;
    if (m.eot) {
      const size_t at = __builtin_ctzll(m.eot);
      return {p + at, found, true, {Bit(line_start, at), Bit(after_cr, at)}};
    }
    line_start_in = Bit(line_end, size - 1);
    cr_in = Bit(m.cr, size - 1);
  }
  return {end, found, false, {line_start_in != 0, cr_in != 0}};
}

}  // namespace

LineStartScanner VectorLineStartScanner() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") ? ScanLineStartsAvx2
                                                                            : nullptr;
}

}  // namespace plumo
