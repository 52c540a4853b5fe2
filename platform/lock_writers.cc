#include "platform/lock_writers.h"

#include "platform/leftovers.h"
#include "platform/result_codes.h"

namespace plumo {

namespace {
constexpr int kTryEvery = 50;        // milliseconds
constexpr int kNoteAfter = 1000;     // milliseconds
constexpr int kGiveUpAfter = 10000;  // milliseconds
}  // namespace

std::unique_ptr<WriterLock> LockWriters(Platform& platform, const std::string& path,
                                        const std::function<void()>& waiting, int* code) {
  for (int waited = 0;; waited += kTryEvery) {
    std::unique_ptr<WriterLock> lock = platform.TryLockWriters(path, code);
    // Under the lock no other writer is making a new store beside this one.
    if (lock) RemoveLeftovers(platform, path, 0);
    if (lock || *code != result_code::kLockViolation || waited >= kGiveUpAfter) return lock;
    if (waited == kNoteAfter && waiting) waiting();
    platform.Pause(kTryEvery);
  }
}

}  // namespace plumo
