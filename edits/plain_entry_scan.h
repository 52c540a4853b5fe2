#ifndef PLUMO_EDITS_PLAIN_ENTRY_SCAN_H_
#define PLUMO_EDITS_PLAIN_ENTRY_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plumo {

// One fortune entry found whole in bytes that hold no control byte but line ends.
struct PlainEntry {
  size_t lines_end = 0;  // the bytes of its lines, up to its closing "%" line
  size_t through = 0;    // the bytes up to the end of its closing "%" line's line end
  bool has_lines = false;
  bool refused = false;  // a line of it starts with ';'
};

// The entry that starts at the start of `bytes`, which starts a line, when its closing
// "%" line and that line's line end lie whole within them and it is no longer than a line
// may be, so that no line of it can be too long nor it too large. False where the bytes
// cannot tell: the entry reaches their end, is longer, or its "%" ends them with a CR whose
// LF may follow. Spares both reads of an import the work of splitting the entry into lines.
bool ScanPlainEntry(std::string_view bytes, PlainEntry* entry);

// Whether each line of `text`, which ends with a line end, ends with `line_end` and holds no
// more than `longest` bytes; *lines is then their number. Such text goes into a store
// with that line end as it is.
bool LinesEndWith(std::string_view text, std::string_view line_end, size_t longest, int64_t* lines);

}  // namespace plumo

#endif  // PLUMO_EDITS_PLAIN_ENTRY_SCAN_H_
