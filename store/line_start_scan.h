#ifndef PLUMO_STORE_LINE_START_SCAN_H_
#define PLUMO_STORE_LINE_START_SCAN_H_

#include <cstdint>

#include "store/line_state.h"

namespace plumo {

// Where a scan for lines that begin with a given byte stopped.
struct LineStartScan {
  const char* stop;            // the count-th such line's first byte, the 0x1A byte, or the end
  int64_t found;               // such lines in front of stop, plus the one at stop if it is one
  bool end_of_text;            // stop is a 0x1A byte
  LineState state;             // what the bytes in front of stop mean for the byte at stop
  const char* last = nullptr;  // the first byte of the last line counted, null for none

  bool operator==(const LineStartScan&) const = default;
};

// Counts the lines in [begin, end) whose first byte is `first`, up to `count` of them,
// and stops at the first 0x1A byte (the end of the text). `state` tells what the bytes
// in front of `begin` mean, so a text can be scanned range by range: a scan that
// reaches `end` hands back the state for the next range. No count (`count` <= 0)
// stops at `begin`. `first` is none of CR, LF and 0x1A.
using LineStartScanner = LineStartScan (*)(const char* begin, const char* end, char first,
                                           int64_t count, LineState state, LineEnds ends);

// The fastest scan this processor runs; chosen once.
LineStartScan ScanLineStarts(const char* begin, const char* end, char first, int64_t count,
                             LineState state, LineEnds ends);

// The plain scan: one memchr for the 0x1A, then one per `first` byte.
LineStartScan ScanLineStartsScalar(const char* begin, const char* end, char first, int64_t count,
                                   LineState state, LineEnds ends);

// The scan over 64 bytes a step with vector instructions, or null where this build or
// this processor has none.
LineStartScanner VectorLineStartScanner();

}  // namespace plumo

#endif  // PLUMO_STORE_LINE_START_SCAN_H_
