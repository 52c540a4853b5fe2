#ifndef PLUMO_PLATFORM_WATCHER_H_
#define PLUMO_PLATFORM_WATCHER_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace plumo {

// What ends a watcher's wait.
struct WatchEvent {
  enum class Kind {
    kRead,     // another program closed a watched file that it had only read
    kChange,   // a watched name was written, replaced, created or removed; for a name
               // watched for reads: it leads to another file than it did
    kLost,     // the folder of a watched name was removed or moved away: nothing more
               // is reported of the name until it is watched again
    kTimeout,  // the time given passed
    kStop,     // SIGTERM, SIGINT, SIGHUP, a stop request, or the end of the session
  };
  Kind kind = Kind::kTimeout;
  std::string path;  // for kRead, kChange and kLost: the path as it was given
};

// The one watcher of a store: what the system reports of the files it watches, and the
// requests to stop. While it lives, no other watcher of that store can start, and a
// terminating signal no longer ends the process but is reported by Wait once the work
// in hand is done. Calls never throw.
class Watcher {
 public:
  virtual ~Watcher() = default;

  // Reports, as kRead, each close by another program of the final target of `path`
  // (its links followed) after it was only read. The file's directory is watched, so
  // that the report survives the file's replacement. The links are followed again
  // whenever `path` is replaced: when it leads to another file, that one is watched
  // instead, and kChange is reported for `path`. Returns 0, or a result code: 50 where
  // the system reports no reads (Windows), 3 while the directory does not exist.
  virtual int WatchReads(const std::string& path) = 0;
  // Reports, as kChange, changes to what `path` names: written, replaced, created or
  // removed. Where the system tells no names apart, any change in its directory.
  // Returns 0, or a result code: 3 while its directory does not exist.
  virtual int WatchChanges(const std::string& path) = 0;
  // Reports nothing more of `path`, given to WatchReads or WatchChanges.
  virtual void Forget(const std::string& path) = 0;
  // Blocks until the next event, or until `milliseconds` pass (-1: no limit).
  virtual WatchEvent Wait(int64_t milliseconds) = 0;
  // Blocks until a stop, or until `milliseconds` pass; what the files report meanwhile
  // is kept for the next Wait, one event of each kind and path however many came.
  virtual WatchEvent WaitForStop(int64_t milliseconds) = 0;
  // Makes the directory of `path`, the store, the working directory again, once it was
  // made anew: names relative to the old one lead into it. The store is then known as
  // the new folder's, and so found by --stop. Returns 0 or a result code: 33 when a
  // watcher started meanwhile keeps the store, which this one should leave to it.
  virtual int EnterDirectoryOf(const std::string& path) = 0;
  // Milliseconds on a clock that never goes back.
  virtual int64_t Now() = 0;
  // A line on standard error, where there is one. Never fails.
  virtual void Note(std::string_view text) = 0;
};

}  // namespace plumo

#endif  // PLUMO_PLATFORM_WATCHER_H_
