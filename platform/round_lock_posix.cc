// The saved round's lock on Linux.

#include "platform/round_lock_posix.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/monotonic_clock_posix.h"
#include "platform/replacement_posix.h"
#include "platform/result_codes.h"
#include "platform/writers_lock_posix.h"

namespace plumo {

namespace {

// Closing the descriptor, its only one, releases the lock; so does the process's end.
class OpenFileLock final : public RoundLock {
 public:
  explicit OpenFileLock(int fd) : fd_(fd) {}
  ~OpenFileLock() override { close(fd_); }

 private:
  int fd_;
};

constexpr long kRetryNanoseconds = 2'000'000;

// A write lock on the lock file's first byte: a lock on a descriptor of its own, not on
// the process, so that two draws in one process exclude each other as two processes do.
int TryOpenFileLock(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock);
}

}  // namespace

std::unique_ptr<RoundLock> TryLockRoundOf(const std::string& path, int milliseconds, int* code) {
  int fd = OpenLockFile(FollowLinks(path).path, code);
  if (fd < 0) return nullptr;
  const int64_t deadline = MonotonicMilliseconds() + milliseconds;
  while (TryOpenFileLock(fd) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if ((error == EAGAIN || error == EACCES) && MonotonicMilliseconds() < deadline) {
      const timespec pause = {0, kRetryNanoseconds};
      nanosleep(&pause, nullptr);
      continue;
    }
    *code = error == EAGAIN || error == EACCES                     ? result_code::kLockViolation
            : error == ENOLCK || error == EINVAL || error == EPERM ? result_code::kNotSupported
                                                                   : result_code::kGeneralFailure;
    close(fd);
    return nullptr;
  }
  return std::make_unique<OpenFileLock>(fd);
}

}  // namespace plumo
