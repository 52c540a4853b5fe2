#ifndef PLUMO_PLATFORM_NAMED_MUTEX_WIN32_H_
#define PLUMO_PLATFORM_NAMED_MUTEX_WIN32_H_

#include <windows.h>

#include <string>

namespace plumo {

// Named mutexes, which the system releases when the process ends: the writers' lock
// and the mark of a store's watcher.
std::string ObjectNameOf(const char* prefix, const std::string& target);
HANDLE TryTakeMutex(const std::string& name, int* code);
// The same, waiting at most `milliseconds` while another process holds it.
HANDLE TakeMutexWithin(const std::string& name, DWORD milliseconds, int* code);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_NAMED_MUTEX_WIN32_H_
