// The line-start scan with AVX2, for x86-64 processors that have it.
//
// Each step takes 64 bytes and the same bytes shifted by one and by two: a byte begins a
// line when the byte before it is a CR, or an LF after a CR (or any LF in an LF file).
// Compared and combined as vectors, they give a mask of the line starts that hold
// `first`, whose population count is the step's count. Only the step that holds the
// count-th line or a 0x1A byte leaves the loop. The first and the last step read a
// copy, so that no byte outside the range is read.
//
// Vectors never leave the function that makes them: 64-bit Windows compilers do not
// align the stack for spilled 32-byte vectors.

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/processor_features.h"
#include "store/line_start_scan.h"

namespace plumo {

namespace {

#define PLUMO_AVX2 __attribute__((target("avx2,popcnt")))
#define PLUMO_AVX2_INLINE PLUMO_AVX2 inline __attribute__((always_inline))

constexpr char kEndOfText = 0x1A;
constexpr size_t kStep = 64;

PLUMO_AVX2_INLINE __m256i Load(const char* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

PLUMO_AVX2_INLINE __m256i Equal(__m256i bytes, char value) {
  return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(value));
}

PLUMO_AVX2_INLINE uint64_t Bits(__m256i low, __m256i high) {
  const uint32_t low_bits = _mm256_movemask_epi8(low);
  const uint32_t high_bits = _mm256_movemask_epi8(high);
  return low_bits | uint64_t{high_bits} << 32;
}

// Which of the 32 bytes at `bytes` begin a line and are `first`; reads the two bytes in
// front of them too.
template <LineEnds kEnds>
PLUMO_AVX2_INLINE __m256i LineStartsWith(const char* bytes, char first) {
  const __m256i before = Load(bytes - 1);
  __m256i starts = Equal(before, '\r');
  if (kEnds == LineEnds::kLf) {
    starts = _mm256_or_si256(starts, Equal(before, '\n'));
  } else {
    const __m256i cr_lf = _mm256_and_si256(Equal(before, '\n'), Equal(Load(bytes - 2), '\r'));
    starts = _mm256_or_si256(starts, cr_lf);
  }
  return _mm256_and_si256(starts, Equal(Load(bytes), first));
}

// The position of the n-th set bit (n >= 1) of a mask that has at least n.
size_t NthBit(uint64_t mask, int64_t n) {
  for (; n > 1; --n) mask &= mask - 1;
  return __builtin_ctzll(mask);
}

// The byte of the highest set bit of a mask that has one.
PLUMO_AVX2_INLINE const char* LastLine(const char* at, uint64_t found) {
  return at + (63 - __builtin_clzll(found));
}

// One step over the 64 bytes at `bytes`, which stand for those at `at`: bit i of
// `keep` keeps a line found at byte i, and `add` adds lines the bytes cannot show.
// Counts the lines found against *left and notes the last one in *last. Returns where
// the scan stops in this step, or null when it goes on.
template <LineEnds kEnds>
PLUMO_AVX2_INLINE const char* TakeStep(const char* bytes, const char* at, char first, uint64_t keep,
                                       uint64_t add, int64_t* left, bool* end_of_text,
                                       const char** last) {
  uint64_t found =
      Bits(LineStartsWith<kEnds>(bytes, first), LineStartsWith<kEnds>(bytes + 32, first));
  found = (found & keep) | add;
  const __m256i eot_low = Equal(Load(bytes), kEndOfText);
  const __m256i eot_high = Equal(Load(bytes + 32), kEndOfText);
  const __m256i eot_any = _mm256_or_si256(eot_low, eot_high);
  if (!_mm256_testz_si256(eot_any, eot_any)) {
    const uint64_t eot = Bits(eot_low, eot_high);
    found &= (eot & (0 - eot)) - 1;  // the lines in front of the first 0x1A
    const int64_t here = __builtin_popcountll(found);
    if (here < *left) {
      *left -= here;
      *end_of_text = true;
      if (found) *last = LastLine(at, found);
      return at + __builtin_ctzll(eot);
    }
  }
  const int64_t here = __builtin_popcountll(found);
  if (here >= *left) {
    const char* stop = at + NthBit(found, *left);
    *left = 0;
    *last = stop;
    return stop;
  }
  *left -= here;
  if (found) *last = LastLine(at, found);
  return nullptr;
}

uint64_t FirstBits(size_t count) {
  return count < kStep ? (uint64_t{1} << count) - 1 : ~uint64_t{0};
}

template <LineEnds kEnds>
PLUMO_AVX2 LineStartScan ScanWithAvx2(const char* begin, const char* end, char first, int64_t count,
                                      LineState state) {
  if (count <= 0 || begin == end) return {begin, 0, false, state};
  int64_t left = count;
  bool end_of_text = false;
  const char* last = nullptr;
  auto stopped_at = [&](const char* stop) -> LineStartScan {
    LineState at_stop = state;
    at_stop.Advance(std::string_view(begin, stop - begin), kEnds);
    return {stop, count - left, end_of_text, at_stop, last};
  };
  // The copies have zero bytes behind the range, which match none of CR, LF and 0x1A.
  char copy[2 + kStep];
  // In the first step the state stands for the bytes in front of the range: it tells
  // whether byte 0 begins a line, and a CR in front of byte 0 whether an LF there ends
  // a CR LF.
  size_t size = std::min<size_t>(kStep, end - begin);
  copy[0] = 'x';
  copy[1] = state.after_cr ? '\r' : 'x';
  std::memset(copy + 2, 0, kStep);
  std::memcpy(copy + 2, begin, size);
  const uint64_t first_line = state.at_line_start && *begin == first;
  if (const char* stop = TakeStep<kEnds>(copy + 2, begin, first, FirstBits(size) & ~uint64_t{1},
                                         first_line, &left, &end_of_text, &last)) {
    return stopped_at(stop);
  }
  const char* at = begin + size;
  for (; end - at >= static_cast<std::ptrdiff_t>(kStep); at += kStep) {
    if (const char* stop =
            TakeStep<kEnds>(at, at, first, ~uint64_t{0}, 0, &left, &end_of_text, &last)) {
      return stopped_at(stop);
    }
  }
  if (at < end) {
    size = end - at;
    std::memset(copy + 2, 0, kStep);
    std::memcpy(copy, at - 2, size + 2);
    if (const char* stop =
            TakeStep<kEnds>(copy + 2, at, first, FirstBits(size), 0, &left, &end_of_text, &last)) {
      return stopped_at(stop);
    }
  }
  return stopped_at(end);
}

PLUMO_AVX2 LineStartScan ScanLineStartsAvx2(const char* begin, const char* end, char first,
                                            int64_t count, LineState state, LineEnds ends) {
  return ends == LineEnds::kLf ? ScanWithAvx2<LineEnds::kLf>(begin, end, first, count, state)
                               : ScanWithAvx2<LineEnds::kCrLf>(begin, end, first, count, state);
}

}  // namespace

LineStartScanner VectorLineStartScanner() {
  return ProcessorRunsAvx2() ? ScanLineStartsAvx2 : nullptr;
}

}  // namespace plumo
