#ifndef PLUMO_EDITS_OVERSTRIKE_H_
#define PLUMO_EDITS_OVERSTRIKE_H_

#include <cstdint>
#include <string>

namespace plumo {

// Fortune files underline and embolden for terminals by overstrike: "_", backspace, a
// letter (or a run: "____", four backspaces, "does"), and a letter, backspace, the same
// letter. Replays `line` as a terminal prints it and keeps what the reader sees: the
// letter, never the underscore. Returns how many runs of backspaces it dropped.
int64_t DropOverstrike(std::string* line);

}  // namespace plumo

#endif  // PLUMO_EDITS_OVERSTRIKE_H_
