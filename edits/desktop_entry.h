#ifndef PLUMO_EDITS_DESKTOP_ENTRY_H_
#define PLUMO_EDITS_DESKTOP_ENTRY_H_

#include <optional>
#include <string>
#include <string_view>

namespace plumo {

// `argument` as one argument of a desktop entry's Exec key, as it is written in the
// file: in double quotes, with `"`, `` ` ``, `$` and `\` escaped for the Exec line,
// then every `\` escaped again for the string value, and `%` doubled so that it is no
// field code. nullopt for text that no quoting carries safely: bytes that are not
// UTF-8 (the file is UTF-8) and control characters (a line end would end the key).
std::optional<std::string> DesktopExecArgument(std::string_view argument);

// The autostart entry that runs `program --watch --store STORE` at each login of a
// desktop; nullopt when either path cannot be quoted.
std::optional<std::string> WatcherAutostartEntry(const std::string& program,
                                                 const std::string& store);

}  // namespace plumo

#endif  // PLUMO_EDITS_DESKTOP_ENTRY_H_
