#ifndef PLUMO_PLATFORM_WRITERS_LOCK_POSIX_H_
#define PLUMO_PLATFORM_WRITERS_LOCK_POSIX_H_

#include <memory>
#include <string>

#include "platform/platform.h"

namespace plumo {

// Platform::TryLockWriters on Linux: an flock on the store's lock file.
// Opens the lock file of the store at `target` (its final target), creating it beside
// the store with the store's owner and group where this process may give them, or
// returns -1 with *code set: 80 for a name that is no ordinary file or that belongs to
// another user than this one and the store's owner, whom the lock would then be left to.
int OpenLockFile(const std::string& target, int* code);

std::unique_ptr<WriterLock> TryLockWritersOf(const std::string& path, int* code);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_WRITERS_LOCK_POSIX_H_
