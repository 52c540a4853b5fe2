#ifndef PLUMO_PLATFORM_FILE_POSIX_H_
#define PLUMO_PLATFORM_FILE_POSIX_H_

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace plumo {

// Files on Linux, for the parts of the platform. Paths are split at their last '/'.

// The directory `path` is in: "." for a bare name, "/" for a name in the root.
std::string ParentOf(const std::string& path);
// What follows the last '/', and what precedes it with that '/'.
std::string FileNameOf(const std::string& path);
std::string DirectoryPrefixOf(const std::string& path);

// The result codes (result_codes.h) of a failed call's errno. `creating`: whether the
// open was to make the file.
int CodeForOpenError(int error, const std::string& path, bool creating);
int CodeForWriteError(int error);
int CodeForReadError(int error);

FileIdentity IdentityFrom(const struct stat& info);
// The permission bits of a new file: 0666 less the umask.
mode_t NewFileMode();
void WaitUntilWritable(int fd);

class PosixFile final : public File {
 public:
  enum class Ownership { kOwned, kOwnedSynced, kBorrowed };
  PosixFile(int fd, Ownership ownership) : fd_(fd), ownership_(ownership) {}
  ~PosixFile() override { Close(); }

  std::ptrdiff_t Read(char* data, size_t size, int* code) override {
    for (;;) {
      ssize_t got = read(fd_, data, size);
      if (got >= 0) return got;
      if (errno == EINTR) continue;
      *code = CodeForReadError(errno);
      return -1;
    }
  }

  int Write(std::string_view data) override {
    while (!data.empty()) {
      ssize_t put = write(fd_, data.data(), data.size());
      if (put < 0 && errno == EINTR) continue;
      if (put < 0 && errno == EAGAIN) {
        WaitUntilWritable(fd_);
        continue;
      }
      if (put < 0) return CodeForWriteError(errno);
      data.remove_prefix(static_cast<size_t>(put));
    }
    return 0;
  }

  int Seek(uint64_t offset) override {
    if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return CodeForReadError(errno);
    return 0;
  }

  std::optional<FileIdentity> Identity() override {
    struct stat info;
    if (fd_ < 0 || fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return IdentityFrom(info);
  }

  int Close() override {
    if (fd_ < 0) return 0;
    int code = 0;
    if (ownership_ == Ownership::kOwnedSynced && fsync(fd_) != 0) code = CodeForWriteError(errno);
    if (ownership_ != Ownership::kBorrowed && close(fd_) != 0 && code == 0) {
      code = CodeForWriteError(errno);
    }
    fd_ = -1;
    return code;
  }

 private:
  int fd_;
  Ownership ownership_;
};

// FileSystem::OpenForReading and FileSystem::Create.
std::unique_ptr<File> OpenPosixFileForReading(const std::string& path, int* code);
std::unique_ptr<File> CreatePosixFile(const std::string& path, int* code);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_FILE_POSIX_H_
