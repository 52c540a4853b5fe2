#ifndef PLUMO_PLATFORM_ROUND_LOCK_WIN32_H_
#define PLUMO_PLATFORM_ROUND_LOCK_WIN32_H_

#include <memory>
#include <string>

#include "platform/platform.h"

namespace plumo {

// Platform::TryLockRound on Windows: a named mutex of the store's final target, another
// than the writers'.
std::unique_ptr<RoundLock> TryLockRoundOf(const std::string& path, int milliseconds, int* code);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_ROUND_LOCK_WIN32_H_
