// The program's own shutdown on Windows, on Ctrl+C and Ctrl+Break.

#include "platform/shutdown_handling_win32.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>

namespace plumo {

namespace {

// What Ctrl+C and Ctrl+Break call while the program handles its own shutdown; the
// system calls the handler on a thread of its own.
std::mutex shutdown_mutex;
std::function<void()> shutdown_request;

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  std::lock_guard<std::mutex> hold(shutdown_mutex);
  if (!shutdown_request) return FALSE;
  shutdown_request();
  return TRUE;
}

class Win32ShutdownHandling final : public ShutdownHandling {
 public:
  ~Win32ShutdownHandling() override {
    std::lock_guard<std::mutex> hold(shutdown_mutex);
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    shutdown_request = nullptr;
  }
};

}  // namespace

std::unique_ptr<ShutdownHandling> HandleConsoleShutdown(std::function<void()> request) {
  std::lock_guard<std::mutex> hold(shutdown_mutex);
  if (shutdown_request || !SetConsoleCtrlHandler(OnConsoleControl, TRUE)) return nullptr;
  shutdown_request = std::move(request);
  return std::make_unique<Win32ShutdownHandling>();
}

}  // namespace plumo
