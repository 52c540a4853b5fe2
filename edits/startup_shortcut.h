#ifndef PLUMO_EDITS_STARTUP_SHORTCUT_H_
#define PLUMO_EDITS_STARTUP_SHORTCUT_H_

#include <optional>
#include <string>

#include "platform/shortcut.h"

namespace plumo {

// The Startup folder's shortcut that starts a store's watcher at each login on Windows.

// plumo's arguments for the watcher of `store`: `--watch --store "STORE"`, which Windows'
// splitting of a command line gives back as three. nullopt for a path that no quoting
// carries safely there: one holding a double quote or a control character, or ending in
// a backslash, which would escape the closing quote.
std::optional<std::string> WatcherShortcutArguments(const std::string& store);

// The shortcut that starts `plumo` watching `store`, in the store's folder; nullopt as
// WatcherShortcutArguments.
std::optional<Shortcut> WatcherShortcut(const std::string& plumo, const std::string& store,
                                        char separator);

// Whether `shortcut` starts plumo watching `store`: with the arguments WatcherShortcut
// gives, or the installer's `--watch` alone in the store's folder, where plumo finds
// Plumo.ini. Paths are compared as Windows compares them, without case.
bool ShortcutWatches(const Shortcut& shortcut, const std::string& store, char separator);

}  // namespace plumo

#endif  // PLUMO_EDITS_STARTUP_SHORTCUT_H_
