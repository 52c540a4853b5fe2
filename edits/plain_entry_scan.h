#ifndef PLUMO_EDITS_PLAIN_ENTRY_SCAN_H_
#define PLUMO_EDITS_PLAIN_ENTRY_SCAN_H_

#include <cstddef>
#include <string_view>

namespace plumo {

// One fortune entry found whole in bytes that hold no control byte but line ends.
struct PlainEntry {
  size_t through = 0;  // the bytes up to the end of its closing "%" line's line end
  bool has_lines = false;
  bool refused = false;  // a line of it starts with ';'
};

// The entry that starts at the start of `bytes`, which starts a line, when its closing
// "%" line and that line's line end lie whole within them and it is no longer than a line
// may be, so that no line of it can be too long nor it too large. False where the bytes
// cannot tell: the entry reaches their end, is longer, or its "%" ends them with a CR whose
// LF may follow. Spares a count the work of splitting the entry into lines.
bool ScanPlainEntry(std::string_view bytes, PlainEntry* entry);

}  // namespace plumo

#endif  // PLUMO_EDITS_PLAIN_ENTRY_SCAN_H_
