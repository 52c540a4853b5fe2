// The saved round's lock on Windows.

#include "platform/round_lock_win32.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/named_mutex_win32.h"
#include "platform/replacement_win32.h"
#include "platform/result_codes.h"

namespace plumo {

namespace {

// A mutex is its owning thread's again and again, so the names this process holds are
// kept too: a lock held here is held for this process's other tries, as on Linux.
std::mutex held_names_guard;
std::set<std::string> held_names;

bool TakeName(const std::string& name) {
  std::lock_guard<std::mutex> guard(held_names_guard);
  return held_names.insert(name).second;
}

void GiveBackName(const std::string& name) {
  std::lock_guard<std::mutex> guard(held_names_guard);
  held_names.erase(name);
}

// Released by the system too when the process ends: no file of its own.
class MutexRoundLock final : public RoundLock {
 public:
  MutexRoundLock(HANDLE mutex, std::string name) : mutex_(mutex), name_(std::move(name)) {}
  ~MutexRoundLock() override {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
    GiveBackName(name_);
  }

 private:
  HANDLE mutex_;
  std::string name_;
};

}  // namespace

std::unique_ptr<RoundLock> TryLockRoundOf(const std::string& path, int milliseconds, int* code) {
  const std::string name = ObjectNameOf("plumo-round", FinalTargetOf(path));
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  while (!TakeName(name)) {
    if (GetTickCount64() >= deadline) {
      *code = result_code::kLockViolation;
      return nullptr;
    }
    Sleep(2);
  }
  const ULONGLONG now = GetTickCount64();
  const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
  HANDLE mutex = TakeMutexWithin(name, left, code);
  if (!mutex) {
    GiveBackName(name);
    return nullptr;
  }
  return std::make_unique<MutexRoundLock>(mutex, name);
}

}  // namespace plumo
