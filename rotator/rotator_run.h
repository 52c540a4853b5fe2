#ifndef PLUMO_ROTATOR_ROTATOR_RUN_H_
#define PLUMO_ROTATOR_ROTATOR_RUN_H_

#include <string>

#include "platform/platform.h"
#include "store/filter_words.h"

namespace plumo {

// What a plain run is given on its command line.
struct RunOptions {
  std::string store;   // --store; empty: Plumo.ini in the working directory
  EntryFilter filter;  // --tag, --no-tag, --max-lines
};

// One start of the rotator: rewrites both signature files from the store and starts the
// mail client. Any failure shows one message and stops the run before the mail client
// is started. Returns the exit code: 0, or 1 after a failure.
//
// With a filter, each pass draws among the entries that pass it, from its own clock
// reading as an unfiltered pass does; when none passes, the filter is relaxed as
// FilterEntries does, with a note on standard error. It never reads [Rules].
int RunRotator(Platform& platform, const RunOptions& options = {});

}  // namespace plumo

#endif  // PLUMO_ROTATOR_ROTATOR_RUN_H_
