/*
 * Decides what starts a store's watcher at login, and turns that start on or off. ReadLoginStart
 * finds the kinds possible on this machine and the one in place; SetLoginStart begins with that
 * reading, then runs systemctl, writes a file or removes one. Nothing is remembered between calls:
 * the state lives in systemd, the autostart folder or the Startup folder, and is read anew. Both
 * make the store's path absolute first, since the entry's name and the test for the home store
 * depend on its exact text. Failures come back as an EditFailure, and nullopt means success.
 */
#include "edits/login_start.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "edits/desktop_entry.h"
#include "edits/startup_shortcut.h"
#include "edits/watcher_control.h"
#include "platform/replacing_file.h"
#include "store/path.h"

namespace plumo {

namespace {

// The pause between two looks at a running systemctl: 10000 ms of patience make at most 500
// pauses.
constexpr int kPollMs = 20;

// FNV-1a: the same name for the same path on every machine and version.
std::string ShortHash(std::string_view text) {
  // Entries are found again by this name alone, so a change to the hash or to the number of digits
  // kept would leave those already written unseen and impossible to turn off here.
  uint64_t hash = 14695981039346656037ull;
  for (char c : text) {
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed, and the
    // name would differ between machines.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // Sixteen digits and the ending NUL. The zero padding makes sure there are twelve to take: "a"
  // hashes to af63dc4c8601ec8c and gives af63dc4c8601.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016" PRIx64, hash);
  return std::string(hex, 12);
}

// The exit status of `arguments` run to its end; -1 when it could not start or did not
// end in time.
int RunToEnd(Platform& platform, const std::vector<std::string>& arguments) {
  int code = 0;
  std::unique_ptr<StartedProgram> program = platform.StartOnItsOwn(arguments[0], arguments, &code);
  if (!program) return -1;
  // Counts the pauses, not the clock, so the real wait can be somewhat longer than the limit.
  for (int waited = 0; waited < kSystemctlPatienceMs; waited += kPollMs) {
    if (std::optional<int> status = program->ExitStatus()) return *status;
    platform.Pause(kPollMs);
  }
  // One more look after the last pause, for a program that ended during it.
  return program->ExitStatus().value_or(-1);
}

// Puts the program and --user in front, so {"cat", kWatchUnit} becomes systemctl --user cat
// plumo-watch.service. The words stay separate arguments, with no shell to split or expand them.
std::vector<std::string> Systemctl(std::vector<std::string> words) {
  words.insert(words.begin(), {"systemctl", "--user"});
  return words;
}

// For the text of a failure message; what is run is the list itself.
std::string CommandText(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& word : arguments) text += (text.empty() ? "" : " ") + word;
  return text;
}

// Compares text, so `store` must already be absolute. Without a home store the answer is false.
bool IsHomeStore(Platform& platform, const std::string& store) {
  std::optional<std::string> home = platform.HomeStore();
  return home && *home == store;
}

// A user systemd runs, and it knows the watcher's unit.
bool SystemdServes(Platform& platform) {
  return RunToEnd(platform, Systemctl({"show-environment"})) == 0 &&
         RunToEnd(platform, Systemctl({"cat", kWatchUnit})) == 0;
}

// nullopt where the platform has no Startup folder, which is how ReadLoginStart tells Windows from
// the rest.
std::optional<std::string> StartupShortcut(Platform& platform) {
  std::optional<std::string> folder = platform.StartupFolder();
  if (!folder) return std::nullopt;
  return JoinPath(*folder, kStartupShortcut, platform.PathSeparator());
}

std::optional<EditFailure> RunSystemctl(Platform& platform, std::vector<std::string> words) {
  std::vector<std::string> arguments = Systemctl(std::move(words));
  // A status of -1, for a systemctl that did not start or end in time, is reported as a failure
  // too.
  if (int status = RunToEnd(platform, arguments); status != 0) {
    return EditFailure(message::SystemctlFailed(CommandText(arguments), status));
  }
  return std::nullopt;
}

std::optional<EditFailure> WriteAutostartEntry(Platform& platform, Console& console,
                                               const std::string& store) {
  std::optional<std::string> path = AutostartEntryPath(console, store);
  if (!path) return EditFailure(message::NoAutostartFolder());
  std::optional<std::string> plumo = platform.SiblingProgram("plumo");
  if (!plumo) return EditFailure(message::WatcherProgramMissing());
  std::optional<std::string> entry = WatcherAutostartEntry(*plumo, store);
  if (!entry) {
    // WatcherAutostartEntry does not say which path it could not quote, so the program's is tried
    // alone: if that one passes, the store's is to blame.
    return EditFailure(message::LoginPathUnquotable(DesktopExecArgument(*plumo) ? store : *plumo));
  }
  const std::string folder = DirectoryOf(*path, '/');
  // The parent comes before its child, as in /home/ada/.config and then
  // /home/ada/.config/autostart: a fresh home may have neither.
  for (const std::string& directory : {DirectoryOf(folder, '/'), folder}) {
    if (int code = platform.MakeDirectory(directory)) {
      return EditFailure(message::WriteFailed(*path, code));
    }
  }
  ReplacingFile file(platform, *path, Placement::kBesideName);
  file.Write(*entry);
  if (int code = file.Commit()) return EditFailure(message::WriteFailed(*path, code));
  return std::nullopt;
}

std::optional<EditFailure> WriteStartupShortcut(Platform& platform, const std::string& store) {
  // Needs a Startup folder. SetLoginStart comes here only when ReadLoginStart found kStartup
  // possible, which implies one.
  const std::string path = *StartupShortcut(platform);
  const char separator = platform.PathSeparator();
  if (platform.KindOf(path) != FileSystem::Kind::kNothing) {
    // One name for every store: another store's shortcut is not silently taken over.
    std::optional<Shortcut> there = platform.ReadShortcut(path);
    // A shortcut that cannot be read is refused as well. For the home store SetLoginStart has
    // already returned, as it counts such a shortcut as in place.
    if (!there || !ShortcutWatches(*there, store, separator)) {
      return EditFailure(message::StartupShortcutTaken(path));
    }
  }
  std::optional<std::string> plumo = platform.SiblingProgram("plumo");
  if (!plumo) return EditFailure(message::WatcherProgramMissing());
  std::optional<Shortcut> shortcut = WatcherShortcut(*plumo, store, separator);
  if (!shortcut) return EditFailure(message::ShortcutPathUnquotable(store));
  if (int code = platform.MakeStartupShortcut(kStartupShortcut, *shortcut)) {
    return EditFailure(message::WriteFailed(path, code));
  }
  return std::nullopt;
}

// Whether the Startup folder's shortcut starts the watcher of `store`. One that cannot be
// read is taken for the installer's, which watches the home store.
bool StartupShortcutWatches(Platform& platform, const std::string& path, const std::string& store,
                            bool home) {
  // A folder of that name is not a shortcut, so it does not count as the home store's either.
  if (!platform.IsOrdinaryFile(path)) return false;
  std::optional<Shortcut> shortcut = platform.ReadShortcut(path);
  if (!shortcut) return home;
  return ShortcutWatches(*shortcut, store, platform.PathSeparator());
}

std::optional<EditFailure> RemoveFile(Platform& platform, const std::string& path) {
  platform.Remove(path);
  // Success is judged by what is left at the path, so a file that was already gone is no failure.
  if (platform.KindOf(path) != FileSystem::Kind::kNothing) {
    return EditFailure(message::LoginNotRemoved(path));
  }
  return std::nullopt;
}

std::optional<EditFailure> TurnOff(Platform& platform, const LoginStart& start) {
  // For systemd `path` holds the unit's name, not a file to remove.
  if (start.kind == LoginKind::kSystemd) return RunSystemctl(platform, {"disable", kWatchUnit});
  return RemoveFile(platform, start.path);
}

}  // namespace

std::string_view LoginKindName(LoginKind kind) {
  switch (kind) {
    case LoginKind::kSystemd:
      return "systemd";
    case LoginKind::kAutostart:
      return "autostart";
    case LoginKind::kStartup:
      return "startup";
  }
  // Reached only by a value outside the enum.
  return "";
}

std::optional<LoginKind> LoginKindNamed(std::string_view name) {
  // A new kind must be added to this list as well as to the switch, or its name will not be
  // recognised. Case counts: "Systemd" gives nullopt.
  for (LoginKind kind : {LoginKind::kSystemd, LoginKind::kAutostart, LoginKind::kStartup}) {
    if (LoginKindName(kind) == name) return kind;
  }
  return std::nullopt;
}

std::optional<std::string> AutostartEntryPath(Console& console, const std::string& store) {
  std::string config;
  if (std::optional<std::string> xdg = console.Environment("XDG_CONFIG_HOME");
      xdg && xdg->starts_with('/')) {
    config = *xdg;
  } else if (std::optional<std::string> home = console.Environment("HOME");
             home && home->starts_with('/')) {
    config = JoinPath(*home, ".config", '/');
  } else {
    return std::nullopt;
  }
  // Hashes the text as given, so callers must pass the absolute path if the same store is to get
  // the same name.
  return JoinPath(JoinPath(config, "autostart", '/'),
                  "plumo-watch-" + ShortHash(store) + ".desktop", '/');
}

LoginChoices ReadLoginStart(Platform& platform, Console& console, const std::string& given_store) {
  const std::string store = AbsoluteStorePath(platform, given_store);
  LoginChoices choices;
  const bool home = IsHomeStore(platform, store);
  if (std::optional<std::string> shortcut = StartupShortcut(platform)) {
    // Windows: the Startup folder's shortcut, the installer's or one made here.
    choices.possible.push_back(LoginKind::kStartup);
    // kStartup stays possible when the shortcut is another store's; WriteStartupShortcut then
    // refuses to replace it.
    if (StartupShortcutWatches(platform, *shortcut, store, home)) {
      choices.in_place = LoginStart{LoginKind::kStartup, *shortcut};
    }
    return choices;
  }
  // The order decides SetLoginStart's default: systemd goes in before autostart. For another
  // store, `home` ends the test before systemctl is run.
  if (home && SystemdServes(platform)) {
    choices.possible.push_back(LoginKind::kSystemd);
    if (RunToEnd(platform, Systemctl({"is-enabled", "--quiet", kWatchUnit})) == 0) {
      choices.in_place = LoginStart{LoginKind::kSystemd, kWatchUnit};
    }
  }
  if (std::optional<std::string> entry = AutostartEntryPath(console, store)) {
    choices.possible.push_back(LoginKind::kAutostart);
    // `in_place` holds one start, so an entry beside an enabled unit is not shown until the unit
    // is disabled.
    if (!choices.in_place && platform.KindOf(*entry) != FileSystem::Kind::kNothing) {
      choices.in_place = LoginStart{LoginKind::kAutostart, *entry};
    }
  }
  return choices;
}

std::optional<EditFailure> SetLoginStart(Platform& platform, Console& console,
                                         const std::string& given_store, bool on,
                                         std::optional<LoginKind> kind) {
  const std::string store = AbsoluteStorePath(platform, given_store);
  if (!on) {
    // Both may be in place: one is shown, and neither may stay.
    for (int round = 0; round < 2; ++round) {
      // Read again in each round: with both in place, the first round disables the unit and the
      // second then sees the entry and removes it.
      LoginChoices choices = ReadLoginStart(platform, console, store);
      if (!choices.in_place) return std::nullopt;
      if (auto failure = TurnOff(platform, *choices.in_place)) return failure;
    }
    return std::nullopt;
  }
  LoginChoices choices = ReadLoginStart(platform, console, store);
  if (choices.possible.empty()) return EditFailure(message::NoAutostartFolder());
  // front() needs the check for an empty list above. A kind the caller gave may still be
  // impossible here, such as kSystemd for a store other than the home store, hence the search that
  // follows.
  const LoginKind chosen = kind.value_or(choices.possible.front());
  if (std::find(choices.possible.begin(), choices.possible.end(), chosen) ==
      choices.possible.end()) {
    return EditFailure(message::LoginKindUnavailable(LoginKindName(chosen)));
  }
  if (chosen == LoginKind::kSystemd) {
    // A watcher running already would keep the unit's from starting, and systemd would
    // try again every 30 seconds.
    if (platform.WatcherRuns(store)) return RunSystemctl(platform, {"enable", kWatchUnit});
    return RunSystemctl(platform, {"enable", "--now", kWatchUnit});
  }
  if (chosen == LoginKind::kStartup) {
    // The one in place may be the installer's, which is as good and is left as it is.
    if (choices.in_place && choices.in_place->kind == chosen) return std::nullopt;
    return WriteStartupShortcut(platform, store);
  }
  // Only kAutostart is left. An entry already there is written anew, with the path of the plumo
  // program found now.
  return WriteAutostartEntry(platform, console, store);
}

}  // namespace plumo
