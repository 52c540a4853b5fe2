/*
 * Counts the lines that begin with a given character, stopping at the wanted count, at an
 * end-of-text byte (0x1A) or at the end of the range. ScanLineStarts hands the work to a vector
 * scanner where there is one, else to the scalar scan here.
 */
#include "store/line_start_scan.h"

#include <cstring>
#include <string_view>

namespace plumo {

namespace {

constexpr char kEndOfText = 0x1A;

// The state is a copy, so each call advances afresh from the state at `begin`.
LineState StateAt(const char* at, const char* begin, LineState state, LineEnds ends) {
  state.Advance(std::string_view(begin, at - begin), ends);
  return state;
}

}  // namespace

LineStartScan ScanLineStartsScalar(const char* begin, const char* end, char first, int64_t count,
                                   LineState state, LineEnds ends) {
  if (count <= 0) return {begin, 0, false, state};
  const void* eot = std::memchr(begin, kEndOfText, end - begin);
  const char* stop = eot ? static_cast<const char*>(eot) : end;
  int64_t found = 0;
  const char* last = nullptr;
  for (const char* p = begin; p < stop;) {
    const void* hit = std::memchr(p, first, stop - p);
    if (!hit) break;
    const char* at = static_cast<const char*>(hit);
    LineState here = StateAt(at, begin, state, ends);
    if (here.at_line_start) {
      last = at;
      // The position returned is the matching character itself, not the one after it.
      if (++found == count) return {at, found, false, here, last};
    }
    p = at + 1;
  }
  return {stop, found, eot != nullptr, StateAt(stop, begin, state, ends), last};
}

LineStartScan ScanLineStarts(const char* begin, const char* end, char first, int64_t count,
                             LineState state, LineEnds ends) {
  // Chosen once, on the first call, and kept for later ones.
  static const LineStartScanner chosen = [] {
    LineStartScanner vector = VectorLineStartScanner();
    return vector ? vector : ScanLineStartsScalar;
  }();
  return chosen(begin, end, first, count, state, ends);
}

}  // namespace plumo
