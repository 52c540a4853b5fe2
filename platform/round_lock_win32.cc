// The saved round's lock on Windows.

#include "platform/round_lock_win32.h"

#include <windows.h>

#include <memory>
#include <string>

#include "platform/named_mutex_win32.h"
#include "platform/replacement_win32.h"

namespace plumo {

namespace {

// Released by the system too when the process ends: no file of its own.
class MutexRoundLock final : public RoundLock {
 public:
  explicit MutexRoundLock(HANDLE mutex) : mutex_(mutex) {}
  ~MutexRoundLock() override {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_;
};

}  // namespace

std::unique_ptr<RoundLock> TryLockRoundOf(const std::string& path, int milliseconds, int* code) {
  const std::string name = ObjectNameOf("plumo-round", FinalTargetOf(path));
  HANDLE mutex = TakeMutexWithin(name, static_cast<DWORD>(milliseconds), code);
  return mutex ? std::make_unique<MutexRoundLock>(mutex) : nullptr;
}

}  // namespace plumo
