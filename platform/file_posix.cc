// Files on Linux: the result codes of failed calls, and the file on a descriptor.

#include "platform/file_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/result_codes.h"

namespace plumo {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int CodeForOpenError(int error, const std::string& path, bool creating) {
  using namespace result_code;
  switch (error) {
    case ENOENT:
      // DOS tells a missing file from a missing directory on the way to it.
      return creating || !IsDirectory(ParentOf(path)) ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case ENXIO:  // a FIFO that no program reads, a device that is not there
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kDiskWrite;
    default:
      return kGeneralFailure;
  }
}

// A write to a descriptor that is open but not for writing (standard output opened
// read-only) fails with EBADF: a write failure like any other.
int CodeForWriteError(int error) {
  using namespace result_code;
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return kAccessDenied;
    case EPIPE:
      return kBrokenPipe;
    default:
      return kDiskWrite;
  }
}

int CodeForReadError(int error) {
  using namespace result_code;
  switch (error) {
    case EISDIR:
      return kAccessDenied;
    default:
      return kDiskRead;
  }
}

FileIdentity IdentityFrom(const struct stat& info) {
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                      static_cast<uint64_t>(info.st_size),
                      int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec,
                      static_cast<uint64_t>(info.st_nlink)};
}

// Waits for room in a FIFO or device opened without blocking. Meanwhile the terminating
// signals, which a watcher blocks, can end the process: a reader that never reads must
// not make it deaf to them.
void WaitUntilWritable(int fd) {
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) sigdelset(&mask, signal_number);
  pollfd wait{fd, POLLOUT, 0};
  ppoll(&wait, 1, nullptr, &mask);
}

std::unique_ptr<File> OpenPosixFileForReading(const std::string& path, int* code) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer, possibly for ever.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *code = CodeForOpenError(errno, path, false);
    return nullptr;
  }
  struct stat info;
  const bool known = fstat(fd, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    close(fd);
    *code = result_code::kAccessDenied;
    return nullptr;
  }
  // Reads from anything but a regular file (which ignores it) wait for data again.
  if (!known || !S_ISREG(info.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<PosixFile>(fd, PosixFile::Ownership::kOwned);
}

std::unique_ptr<File> CreatePosixFile(const std::string& path, int* code) {
  // Without O_NONBLOCK, opening a FIFO waits for a reader, possibly for ever; with it,
  // one without a reader is refused (ENXIO). Writes wait for room in PosixFile::Write.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    *code = CodeForOpenError(errno, path, true);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd, PosixFile::Ownership::kOwned);
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryPrefixOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace plumo
