#ifndef PLUMO_PLATFORM_WATCHER_POSIX_H_
#define PLUMO_PLATFORM_WATCHER_POSIX_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/watcher.h"

namespace plumo {

// The watcher on Linux: inotify, the terminating signals through a signalfd, and the
// watcher's socket (watcher_socket_posix.h).

// Platform::StartWatcher, WatcherRuns and StopWatcher.
std::unique_ptr<Watcher> StartPosixWatcher(const std::string& store_path, int* code);
bool WatcherRunsFor(const std::string& store_path);
int StopWatcherOf(const std::string& store_path, int64_t* watcher_pid);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_WATCHER_POSIX_H_
