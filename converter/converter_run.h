#ifndef PLUMO_CONVERTER_CONVERTER_RUN_H_
#define PLUMO_CONVERTER_CONVERTER_RUN_H_

#include "platform/platform.h"

namespace plumo {

// Converts Plumo.dat in the working directory into the store Plumo.ini beside it and
// shows the completion message. A failure shows one message and leaves an existing
// store as it was. Returns the exit code: 0, or 1 after a failure.
int RunConverter(Platform& platform);

}  // namespace plumo

#endif  // PLUMO_CONVERTER_CONVERTER_RUN_H_
