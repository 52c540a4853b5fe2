#ifndef PLUMO_PLATFORM_TERMINATING_SIGNALS_POSIX_H_
#define PLUMO_PLATFORM_TERMINATING_SIGNALS_POSIX_H_

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace plumo {

// What SIGINT, SIGTERM and SIGHUP do on Linux: they remove the pending new files
// registered here and end the program, or call it back while it handles its shutdown.

// A pending new file's slot in pending_temp_files, from its making until it is put in
// place or removed.
class TempFileRegistration {
 public:
  explicit TempFileRegistration(const std::string& path);
  ~TempFileRegistration();
  TempFileRegistration(const TempFileRegistration&) = delete;
  TempFileRegistration& operator=(const TempFileRegistration&) = delete;

 private:
  std::atomic<char*>* slot_ = nullptr;
};

// Platform::HandleShutdown: null while another caller handles it.
std::unique_ptr<ShutdownHandling> HandleTerminatingSignals(std::function<void()> request);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_TERMINATING_SIGNALS_POSIX_H_
