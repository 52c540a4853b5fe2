#ifndef PLUMO_PLATFORM_SHORTCUT_H_
#define PLUMO_PLATFORM_SHORTCUT_H_

#include <string>
#include <string_view>

namespace plumo {

// What a Windows shortcut (.lnk) starts: a program, the rest of its command line, and
// the folder it starts in.
struct Shortcut {
  std::string target;
  std::string arguments;
  std::string working_folder;
  std::string description;  // what Explorer shows as its comment

  bool operator==(const Shortcut&) const = default;
};

// A name MakeStartupShortcut takes: a file name of its own, no path, ending in ".lnk",
// so that no shortcut is ever made outside the Startup folder.
inline bool IsShortcutFileName(std::string_view name) {
  return name.size() > 4 && name.ends_with(".lnk") &&
         name.find_first_of("/\\:") == std::string_view::npos && name.find('\0') == name.npos;
}

}  // namespace plumo

#endif  // PLUMO_PLATFORM_SHORTCUT_H_
