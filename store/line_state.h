#ifndef PLUMO_STORE_LINE_STATE_H_
#define PLUMO_STORE_LINE_STATE_H_

#include <string_view>

#include "store/line_ends.h"

namespace plumo {

// What the bytes read so far mean for the next one: whether it begins a line, and
// whether an LF there would belong to the line end before it. The default is the
// start of a text, or a line whose line end has been consumed whole.
struct LineState {
  bool at_line_start = true;
  bool after_cr = false;

  // Whether a line begins right after `byte`: it is a CR, the LF of a CR LF, or an LF
  // that ends a line.
  bool BeginsLineAfter(char byte, LineEnds ends) const {
    return byte == '\r' || (byte == '\n' && (after_cr || ends == LineEnds::kLf));
  }
  // Passes over one byte.
  void Step(char byte, LineEnds ends) {
    at_line_start = BeginsLineAfter(byte, ends);
    after_cr = byte == '\r';
  }
  // Passes over `bytes`; only the last two can matter.
  void Advance(std::string_view bytes, LineEnds ends) {
    if (bytes.size() > 2) bytes.remove_prefix(bytes.size() - 2);
    for (char byte : bytes) Step(byte, ends);
  }

  bool operator==(const LineState&) const = default;
};

}  // namespace plumo

#endif  // PLUMO_STORE_LINE_STATE_H_
