#ifndef PLUMO_EDITS_WATCHER_CONTROL_H_
#define PLUMO_EDITS_WATCHER_CONTROL_H_

#include <optional>
#include <string>

#include "edits/messages.h"
#include "platform/platform.h"

namespace plumo {

// The store's path from the root, as a watcher started elsewhere needs it: a relative
// one is taken from the working directory (kept as it is when that is unknown).
std::string AbsoluteStorePath(Platform& platform, const std::string& store);

// How long Start waits for the watcher to take the store's single-instance mark.
inline constexpr int kWatcherStartPatienceMs = 5000;

// Starts `plumo --watch --store STORE` (the plumo beside this program, STORE from the
// root) as a program of its own, which outlives this one, and waits until it watches:
// until the store's single-instance mark is taken, kWatcherStartPatienceMs at most.
std::optional<EditFailure> StartStoreWatcher(Platform& platform, const std::string& store);
// Stops the store's watcher as `plumo --watch --stop` does, through the same mark.
std::optional<EditFailure> StopStoreWatcher(Platform& platform, const std::string& store);

// The last signature a watcher or a run wrote: the first signature file of the store
// (SigFile, else Sig2File; standard output is none), its last write in local time, and
// its first lines.
struct LastSignature {
  std::string file;
  std::string time;  // "2024-05-01T13:45:07"
  std::string text;  // the first kLastSignatureLines lines, kLastSignatureBytes at most
};
inline constexpr int kLastSignatureLines = 6;
inline constexpr size_t kLastSignatureBytes = 2048;
// nullopt when the store names no file, or it cannot be read.
std::optional<LastSignature> ReadLastSignature(Platform& platform, const std::string& store);

}  // namespace plumo

#endif  // PLUMO_EDITS_WATCHER_CONTROL_H_
