#ifndef PLUMO_PLATFORM_WRITERS_LOCK_WIN32_H_
#define PLUMO_PLATFORM_WRITERS_LOCK_WIN32_H_

#include <memory>
#include <string>

#include "platform/platform.h"

namespace plumo {

// Platform::TryLockWriters on Windows: a named mutex of the store's final target.
std::unique_ptr<WriterLock> TryLockWritersOf(const std::string& path, int* code);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_WRITERS_LOCK_WIN32_H_
