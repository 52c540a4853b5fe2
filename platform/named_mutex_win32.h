#ifndef PLUMO_PLATFORM_NAMED_MUTEX_WIN32_H_
#define PLUMO_PLATFORM_NAMED_MUTEX_WIN32_H_

#include <windows.h>

#include <string>

namespace plumo {

// Named mutexes, which the system releases when the process ends: the writers' lock
// and the mark of a store's watcher.
std::string ObjectNameOf(const char* prefix, const std::string& target);
HANDLE TryTakeMutex(const std::string& name, int* code);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_NAMED_MUTEX_WIN32_H_
