#ifndef PLUMO_ROTATOR_ROTATOR_RUN_H_
#define PLUMO_ROTATOR_ROTATOR_RUN_H_

#include "platform/platform.h"

namespace plumo {

// One start of the rotator: rewrites both signature files from the store in the working
// directory and starts the mail client. Any failure shows one message and stops the
// run before the mail client is started. Returns the exit code: 0, or 1 after a failure.
int RunRotator(Platform& platform);

}  // namespace plumo

#endif  // PLUMO_ROTATOR_ROTATOR_RUN_H_
