#ifndef PLUMO_PLATFORM_LAUNCH_POSIX_H_
#define PLUMO_PLATFORM_LAUNCH_POSIX_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace plumo {

// Starts `name` as the desktop would (see PlanLaunch), in a session of its own with
// standard input from /dev/null, and does not wait for it. False when nothing started.
bool StartDetached(const std::string& name);

// Shows `text` (lines separated by LF) in a desktop dialog, with zenity, kdialog or
// xmessage, whichever is installed first, and waits until it is closed. Does nothing
// outside a graphical session or when none of them is installed.
void ShowDialog(std::string_view caption, const std::string& text, MessageStyle style);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_LAUNCH_POSIX_H_
