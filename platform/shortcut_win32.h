#ifndef PLUMO_PLATFORM_SHORTCUT_WIN32_H_
#define PLUMO_PLATFORM_SHORTCUT_WIN32_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/shortcut.h"

namespace plumo {

// Shortcuts by the shell's own object (IShellLinkW), kept as bytes in memory
// (IPersistStream) so that the file is written as every other, beside its target and put
// in its place whole, and read as every other.

// The bytes of a .lnk file for `shortcut`; nullopt with *code set when COM fails or a
// text has no wide spelling.
std::optional<std::string> ShortcutBytes(const Shortcut& shortcut, int* code);
// What the .lnk file of `bytes` starts; nullopt for bytes that are no shortcut, or texts
// that the ANSI code page cannot spell.
std::optional<Shortcut> ShortcutOfBytes(std::string_view bytes);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_SHORTCUT_WIN32_H_
