#ifndef PLUMO_PLATFORM_WATCHER_WIN32_H_
#define PLUMO_PLATFORM_WATCHER_WIN32_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/watcher.h"

namespace plumo {

// Platform::StartWatcher, WatcherRuns and StopWatcher on Windows: the watcher holds a
// named mutex and waits on a named event for a stop request.
std::unique_ptr<Watcher> StartWin32Watcher(const std::string& store_path, int* code);
bool WatcherRunsFor(const std::string& store_path);
int StopWatcherOf(const std::string& store_path, int64_t* watcher_pid);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_WATCHER_WIN32_H_
