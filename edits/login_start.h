#ifndef PLUMO_EDITS_LOGIN_START_H_
#define PLUMO_EDITS_LOGIN_START_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edits/messages.h"
#include "platform/console.h"
#include "platform/platform.h"

namespace plumo {

// How a store's watcher is started at each login.
enum class LoginKind {
  kSystemd,    // the user unit plumo-watch.service, for the home store
  kAutostart,  // a desktop's autostart entry, for any store
  kStartup,    // the shortcut in Windows' Startup folder, which the installer makes too
};
std::string_view LoginKindName(LoginKind kind);  // "systemd", "autostart", "startup"
std::optional<LoginKind> LoginKindNamed(std::string_view name);

inline constexpr char kWatchUnit[] = "plumo-watch.service";
// The Startup folder's shortcut, named as the installer names its own (which watches the
// home store), so that the two never start two watchers.
inline constexpr char kStartupShortcut[] = "Plumo watcher.lnk";
// How long a systemctl call may take.
inline constexpr int kSystemctlPatienceMs = 10000;

struct LoginStart {
  LoginKind kind;
  std::string path;  // the unit's name, the entry's or the shortcut's file
};

struct LoginChoices {
  std::optional<LoginStart> in_place;
  std::vector<LoginKind> possible;  // the first is the one SetLoginStart takes by default
};

// What starts the watcher of `store` at login now, and what could. Asks the user's
// systemd (systemctl --user, never through a shell) only for the home store.
LoginChoices ReadLoginStart(Platform& platform, Console& console, const std::string& store);

// Turns on (by `kind`, or the first possible) or off (each in place) the watcher's start
// at login. systemd's unit is enabled and started, unless a watcher runs already, which
// would keep it from starting; it is disabled without stopping the watcher.
std::optional<EditFailure> SetLoginStart(Platform& platform, Console& console,
                                         const std::string& store, bool on,
                                         std::optional<LoginKind> kind);

// The autostart entry of `store`: $XDG_CONFIG_HOME/autostart (else ~/.config/autostart)
// and plumo-watch-<12 hex digits of a hash of the path>.desktop. nullopt without a home.
std::optional<std::string> AutostartEntryPath(Console& console, const std::string& store);

}  // namespace plumo

#endif  // PLUMO_EDITS_LOGIN_START_H_
