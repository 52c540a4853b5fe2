#ifndef PLUMO_PLATFORM_LOCK_WRITERS_H_
#define PLUMO_PLATFORM_LOCK_WRITERS_H_

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace plumo {

// Takes the writers' lock of the store at `path` (Platform::TryLockWriters), waiting
// while another program holds it: `waiting` is called once after about a second, and
// after about ten seconds it gives up. Once it holds the lock, it removes the new
// stores that killed writers left (RemoveLeftovers). Returns null and sets *code when it cannot: 33
// when it gave up.
std::unique_ptr<WriterLock> LockWriters(Platform& platform, const std::string& path,
                                        const std::function<void()>& waiting, int* code);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_LOCK_WRITERS_H_
