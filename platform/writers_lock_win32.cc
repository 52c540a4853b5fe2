// The writers' lock on Windows.

#include "platform/writers_lock_win32.h"

#include <windows.h>

#include <memory>
#include <string>

#include "platform/named_mutex_win32.h"
#include "platform/replacement_win32.h"

namespace plumo {

namespace {

// A named mutex, derived from the store's full path, which the system releases when
// the process ends: no file of its own.
class MutexLock final : public WriterLock {
 public:
  explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
  ~MutexLock() override {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_;
};

// The name of the writers' lock of `target`.
std::string LockNameOf(const std::string& target) { return ObjectNameOf("plumo-writer", target); }

}  // namespace

std::unique_ptr<WriterLock> TryLockWritersOf(const std::string& path, int* code) {
  HANDLE mutex = TryTakeMutex(LockNameOf(FinalTargetOf(path)), code);
  return mutex ? std::make_unique<MutexLock>(mutex) : nullptr;
}

}  // namespace plumo
