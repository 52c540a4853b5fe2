#ifndef PLUMO_PLATFORM_ROUND_LOCK_POSIX_H_
#define PLUMO_PLATFORM_ROUND_LOCK_POSIX_H_

#include <memory>
#include <string>

#include "platform/platform.h"

namespace plumo {

// Platform::TryLockRound on Linux: an open file description lock on the store's lock
// file, which the writers' flock on the same file neither waits for nor keeps.
std::unique_ptr<RoundLock> TryLockRoundOf(const std::string& path, int milliseconds, int* code);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_ROUND_LOCK_POSIX_H_
