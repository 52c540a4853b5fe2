/*
 * Builds the text of an autostart entry by quoting both paths for the Exec line and joining them
 * with fixed keys. A path that cannot be quoted yields no entry at all.
 */
#include "edits/desktop_entry.h"

#include "store/utf8.h"

namespace plumo {

std::optional<std::string> DesktopExecArgument(std::string_view argument) {
  if (!IsWellFormedUtf8(argument)) return std::nullopt;
  std::string quoted = "\"";
  for (char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    // Compared as unsigned, since a plain char may be signed and the bytes of é would then fall
    // below 0x20.
    if (byte < 0x20 || byte == 0x7f) return std::nullopt;
    switch (c) {
      case '"':
      case '`':
      case '$':
        quoted += "\\\\";  // the Exec line's backslash, escaped for the string value
        quoted += c;
        break;
      case '\\':
        // Doubled for the Exec line and again for the string value: one backslash becomes four.
        quoted += "\\\\\\\\";
        break;
      case '%':
        quoted += "%%";
        break;
      default:
        quoted += c;
    }
  }
  return quoted + "\"";
}

std::optional<std::string> WatcherAutostartEntry(const std::string& program,
                                                 const std::string& store) {
  std::optional<std::string> quoted_program = DesktopExecArgument(program);
  std::optional<std::string> quoted_store = DesktopExecArgument(store);
  // Both must be present before they are dereferenced below.
  if (!quoted_program || !quoted_store) return std::nullopt;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Plumo watcher\n"
         "Comment=A fresh e-mail signature for every message\n"
         "Exec=" +
         *quoted_program + " --watch --store " + *quoted_store +
         "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace plumo
