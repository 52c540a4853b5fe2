// The writers' lock on Linux: the store's lock file, and who may open it.

#include "platform/writers_lock_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/file_posix.h"
#include "platform/replacement_posix.h"
#include "platform/result_codes.h"

namespace plumo {

namespace {

// flock on the store's lock file. It ends with the process.
class FileLock final : public WriterLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {}
  ~FileLock() override { close(fd_); }

 private:
  int fd_;
};

// The permission bits of the lock file of a store of mode `store_mode`: read and write
// for each class (owner, group, others) that may write the store, and for no other,
// since whoever may open the lock file may hold it. The owner may always: a store
// write-protected for a while must not leave a lock file its owner cannot open.
mode_t LockFileMode(mode_t store_mode) {
  mode_t mode = S_IRUSR | S_IWUSR;
  if (store_mode & S_IWUSR) mode |= S_IRUSR | S_IWUSR;
  if (store_mode & S_IWGRP) mode |= S_IRGRP | S_IWGRP;
  if (store_mode & S_IWOTH) mode |= S_IROTH | S_IWOTH;
  return mode;
}

}  // namespace

int OpenLockFile(const std::string& target, int* code) {
  const std::string lock_path = LockFileOf(target);
  struct stat store;
  const bool store_known = stat(target.c_str(), &store) == 0;
  const mode_t mode = LockFileMode(store_known ? store.st_mode : NewFileMode());
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = open(lock_path.c_str(), kFlags | O_CREAT | O_EXCL, mode);
  const bool created = fd >= 0;
  if (!created && errno == EEXIST) fd = open(lock_path.c_str(), kFlags);
  if (fd < 0) {
    *code = errno == ELOOP ? result_code::kFileExists : CodeForOpenError(errno, lock_path, true);
    return -1;
  }
  struct stat lock;
  if (fstat(fd, &lock) != 0 || !S_ISREG(lock.st_mode) ||
      (lock.st_uid != geteuid() && !(store_known && lock.st_uid == store.st_uid))) {
    close(fd);
    *code = result_code::kFileExists;
    return -1;
  }
  // Only root may give a file away; anyone may pass it to a group they are in.
  if (created && store_known && fchown(fd, store.st_uid, store.st_gid) != 0) {
    fchown(fd, static_cast<uid_t>(-1), store.st_gid);
  }
  // The umask may have taken bits away; and a lock file made for a store whose mode
  // changed since follows it.
  if ((lock.st_mode & 07777) != mode || created) fchmod(fd, mode);
  return fd;
}

std::unique_ptr<WriterLock> TryLockWritersOf(const std::string& path, int* code) {
  int fd = OpenLockFile(FollowLinks(path).path, code);
  if (fd < 0) return nullptr;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // A network file system may give no locks at all.
    *code = errno == EWOULDBLOCK                ? result_code::kLockViolation
            : errno == ENOLCK || errno == EPERM ? result_code::kNotSupported
                                                : result_code::kGeneralFailure;
    close(fd);
    return nullptr;
  }
  return std::make_unique<FileLock>(fd);
}

}  // namespace plumo
