#ifndef PLUMO_EDITOR_EDITOR_RUN_H_
#define PLUMO_EDITOR_EDITOR_RUN_H_

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/platform.h"

namespace plumo {

// One run of plumo-edit with `arguments` (the program's name not among them). Returns
// the exit status: 0 when done, 1 after a failure or when check found a problem, 2
// after a usage error.
int RunEditor(const std::vector<std::string>& arguments, Platform& platform, Console& console);

}  // namespace plumo

#endif  // PLUMO_EDITOR_EDITOR_RUN_H_
