/*
 * Declares the call that shows a message box; without `wait` it still blocks if no thread starts.
 */
#ifndef PLUMO_PLATFORM_MESSAGE_BOX_WIN32_H_
#define PLUMO_PLATFORM_MESSAGE_BOX_WIN32_H_

#include <string_view>

#include "platform/platform.h"

namespace plumo {

void OpenMessageBox(std::string_view caption, std::string_view text, MessageStyle style, bool wait);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_MESSAGE_BOX_WIN32_H_
