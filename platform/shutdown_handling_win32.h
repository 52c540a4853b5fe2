#ifndef PLUMO_PLATFORM_SHUTDOWN_HANDLING_WIN32_H_
#define PLUMO_PLATFORM_SHUTDOWN_HANDLING_WIN32_H_

#include <functional>
#include <memory>

#include "platform/platform.h"

namespace plumo {

// Platform::HandleShutdown on Windows: Ctrl+C and Ctrl+Break call the program back.
std::unique_ptr<ShutdownHandling> HandleConsoleShutdown(std::function<void()> request);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_SHUTDOWN_HANDLING_WIN32_H_
