#ifndef PLUMO_CONVERTER_USAGE_H_
#define PLUMO_CONVERTER_USAGE_H_

#include "command_line/command_line.h"

namespace plumo {

// What plumo1_2 answers to --help and --version.
ProgramTexts ConverterTexts();

}  // namespace plumo

#endif  // PLUMO_CONVERTER_USAGE_H_
