#ifndef PLUMO_ROTATOR_USAGE_H_
#define PLUMO_ROTATOR_USAGE_H_

#include "command_line/command_line.h"

namespace plumo {

// What plumo answers to --help and --version, and the usage line of a usage error.
ProgramTexts RotatorTexts();

}  // namespace plumo

#endif  // PLUMO_ROTATOR_USAGE_H_
