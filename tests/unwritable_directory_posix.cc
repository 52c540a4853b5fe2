/*
 * Takes write access to a path away for an object's lifetime: the constructor sets the immutable
 * flag for root or drops the write bits for anyone else, and the destructor undoes that same step,
 * provided it had succeeded.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/unwritable_directory.h"

namespace plumo {

namespace {

// Root passes every access check, but not the immutable flag.
bool SetImmutable(const std::string& directory, bool on) {
  int fd = open(directory.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    // FS_IOC_SETFLAGS replaces the whole set, so the flags just read are written back with this
    // one bit changed.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

}  // namespace

UnwritableDirectory::UnwritableDirectory(std::string directory) : directory_(std::move(directory)) {
  if (geteuid() == 0) {
    active_ = SetImmutable(directory_, true);
  } else {
    active_ = chmod(directory_.c_str(), 0555) == 0;
  }
}

UnwritableDirectory::~UnwritableDirectory() {
  if (!active_) return;
  if (geteuid() == 0) {
    SetImmutable(directory_, false);
  } else {
    chmod(directory_.c_str(), 0755);
  }
}

}  // namespace plumo
