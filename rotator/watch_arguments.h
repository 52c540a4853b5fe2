#ifndef PLUMO_ROTATOR_WATCH_ARGUMENTS_H_
#define PLUMO_ROTATOR_WATCH_ARGUMENTS_H_

#include <optional>

#include "rotator/watch_run.h"

namespace plumo {

struct WatchArguments {
  WatchOptions options;
  bool valid = true;  // false for an --every without a whole number of seconds
};

// What plumo's arguments ask of the watcher: --watch, --stop, and --every SECONDS (or
// --every=SECONDS). nullopt without --watch, where --stop and --every are ignored like
// any other argument. `argv` is main's.
std::optional<WatchArguments> ReadWatchArguments(int argc, const char* const* argv);

}  // namespace plumo

#endif  // PLUMO_ROTATOR_WATCH_ARGUMENTS_H_
