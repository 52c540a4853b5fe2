#ifndef PLUMO_ROTATOR_WATCH_RUN_H_
#define PLUMO_ROTATOR_WATCH_RUN_H_

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "store/filter_words.h"

namespace plumo {

struct WatchOptions {
  bool stop = false;          // --stop: end the watcher of this store
  int64_t every_seconds = 0;  // --every: also a new signature at this interval; 0: none
  std::string store;          // --store: the store's path; empty: Plumo.ini here
  EntryFilter filter;         // --tag, --no-tag, --max-lines
};

// How the watcher paces itself, in milliseconds.
struct WatchPace {
  int64_t quiet = 300;     // after the last read, so that one message costs one entry
  int64_t spacing = 1000;  // at least this long between two new signatures
  // The longest a read waits for quiet, so that a program that reads without pause
  // does not keep the files from changing.
  int64_t longest_wait = 2000;
  int64_t every_without_reads = 30000;  // the interval where the system reports no reads
  int64_t retry = 1000;                 // between two looks for a watched folder that is gone
};

// plumo --watch: writes the signature files as a run does, without starting the mail
// client, then writes the next signature each time another program has read one of
// them, until it is told to stop. Entries come in the saved round (SavedRound), both files
// holding the same entry. A store or a file that goes wrong is reported once and
// waited out. Returns the exit code: 0 after a stop, 1 when it cannot start.
int RunWatcher(Platform& platform, const WatchOptions& options, const WatchPace& pace = {});

}  // namespace plumo

#endif  // PLUMO_ROTATOR_WATCH_RUN_H_
