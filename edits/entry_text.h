#ifndef PLUMO_EDITS_ENTRY_TEXT_H_
#define PLUMO_EDITS_ENTRY_TEXT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plumo {

// What is wrong with lines that are to go into the store as an entry or a header.
struct TextVerdict {
  std::optional<std::string> refusal;  // why they cannot go in
  std::vector<std::string> warnings;   // what goes in but surprises
};

enum class TextKind { kEntry, kHeader };

// Lines are refused when one begins with ';' (it would close the entry or header
// there), holds a 0x1A byte (the store's text would end there) or is longer than the
// input keeps; an entry needs at least one line. A line plumo cuts is a warning.
// `first_number` is the line number of lines[0] in its input. Lines known to hold no
// control byte (InputLines::line_may_hold_controls) are not searched for 0x1A.
TextVerdict JudgeLines(const std::vector<std::string>& lines, int64_t first_number, TextKind kind,
                       bool may_hold_controls = true);

}  // namespace plumo

#endif  // PLUMO_EDITS_ENTRY_TEXT_H_
