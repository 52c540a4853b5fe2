#ifndef PLUMO_PLATFORM_WRITERS_LOCK_POSIX_H_
#define PLUMO_PLATFORM_WRITERS_LOCK_POSIX_H_

#include <memory>
#include <string>

#include "platform/platform.h"

namespace plumo {

// Platform::TryLockWriters on Linux: an flock on the store's lock file.
std::unique_ptr<WriterLock> TryLockWritersOf(const std::string& path, int* code);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_WRITERS_LOCK_POSIX_H_
