// The terminating signals on Linux, and the new files their handler removes.

#include "platform/terminating_signals_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace plumo {

namespace {

// The new files of replacements not yet made, for the handler of a terminating signal
// to remove. A slot holds a path from strdup or null; a path is freed only after its slot
// was emptied, so the handler never sees freed memory.
std::atomic<char*> pending_temp_files[16];

// The one place that decides what a terminating signal does. While the program handles
// its own shutdown, SIGINT and SIGTERM become a byte on this pipe, for the thread that
// calls the program back; otherwise, and always for SIGHUP, the pending new files are
// removed and the signal ends the program.
std::atomic<bool> shutdown_handled{false};
int shutdown_pipe[2] = {-1, -1};

extern "C" void OnTerminatingSignal(int signal_number) {
  const int saved_errno = errno;
  if (signal_number != SIGHUP && shutdown_handled.load()) {
    const char request = 'r';
    ssize_t ignored = write(shutdown_pipe[1], &request, 1);
    (void)ignored;
    errno = saved_errno;
    return;
  }
  for (auto& slot : pending_temp_files) {
    if (char* path = slot.load()) unlink(path);
  }
  // The signal, blocked until this returns, then ends the program the way it would have
  // without the handler.
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

// Installed on first need (a new file beside, or a shutdown the program handles) and
// kept; a signal the program was started to ignore stays ignored. launch_posix.cc's
// kCaughtSignals lists these signals. A static's guard makes it once: std::call_once
// would cost every run a futex call.
void TakeTerminatingSignals() {
  static const bool taken = [] {
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
      struct sigaction old;
      if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
      struct sigaction action = {};
      action.sa_handler = OnTerminatingSignal;
      action.sa_flags = SA_RESTART;
      sigemptyset(&action.sa_mask);
      sigaction(signal_number, &action, nullptr);
    }
    return true;
  }();
  (void)taken;
}

// The pipe for the requests, made for the first program that handles its own shutdown:
// a run that only writes files needs none. False when it could not be made.
bool MakeShutdownPipe() {
  static const bool made = [] {
    if (pipe2(shutdown_pipe, O_CLOEXEC) != 0) return false;
    // The handler never waits: a full pipe has its request already.
    fcntl(shutdown_pipe[1], F_SETFL, O_NONBLOCK);
    return true;
  }();
  return made;
}

// Calls the program back for each SIGINT or SIGTERM until it is dropped.
class PosixShutdownHandling final : public ShutdownHandling {
 public:
  explicit PosixShutdownHandling(std::function<void()> request)
      : listener_([request = std::move(request)] {
          char byte;
          while (true) {
            const ssize_t got = read(shutdown_pipe[0], &byte, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0 || byte == 'e') return;
            request();
          }
        }) {}
  ~PosixShutdownHandling() override {
    shutdown_handled.store(false);
    const char end = 'e';
    while (write(shutdown_pipe[1], &end, 1) < 0 && (errno == EINTR || errno == EAGAIN)) {
    }
    listener_.join();
  }

 private:
  std::thread listener_;
};

}  // namespace

std::unique_ptr<ShutdownHandling> HandleTerminatingSignals(std::function<void()> request) {
  TakeTerminatingSignals();
  bool idle = false;
  if (!MakeShutdownPipe() || !shutdown_handled.compare_exchange_strong(idle, true)) {
    return nullptr;
  }
  return std::make_unique<PosixShutdownHandling>(std::move(request));
}

TempFileRegistration::TempFileRegistration(const std::string& path) {
  TakeTerminatingSignals();
  char* copy = strdup(path.c_str());
  if (!copy) return;
  for (auto& slot : pending_temp_files) {
    char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, copy)) {
      slot_ = &slot;
      return;
    }
  }
  free(copy);  // all slots taken: only a kill could leave this file, as any other
}

TempFileRegistration::~TempFileRegistration() {
  if (slot_) free(slot_->exchange(nullptr));
}

}  // namespace plumo
