// The platform on Linux and other POSIX systems: files and their result codes. Starting
// programs and dialogs are in launch_posix.cc.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/launch_posix.h"
#include "platform/platform.h"
#include "platform/result_codes.h"

namespace plumo {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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

int CodeForWriteError(int error) {
  using namespace result_code;
  switch (error) {
    case EBADF:
      return kFileNotOpen;
    case EACCES:
    case EPERM:
    case EROFS:
      return kAccessDenied;
    default:
      return kDiskWrite;
  }
}

int CodeForReadError(int error) {
  using namespace result_code;
  switch (error) {
    case EBADF:
      return kFileNotOpen;
    case EISDIR:
      return kAccessDenied;
    default:
      return kDiskRead;
  }
}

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
      if (put < 0) return CodeForWriteError(errno);
      data.remove_prefix(static_cast<size_t>(put));
    }
    return 0;
  }

  int Seek(uint64_t offset) override {
    if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return CodeForReadError(errno);
    return 0;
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

class PosixPlatform : public Platform {
 public:
  // `has_standard_output`: whether standard output was open when the program started.
  explicit PosixPlatform(bool has_standard_output) : has_standard_output_(has_standard_output) {}

  std::optional<std::string> WorkingDirectory() override {
    std::vector<char> buffer(256);
    for (;;) {
      if (getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
      if (errno != ERANGE) return std::nullopt;
      buffer.resize(buffer.size() * 2);
    }
  }

  char PathSeparator() const override { return '/'; }

  bool IsOrdinaryFile(const std::string& path) override {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  ClockReading TimeOfDay() override {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
  }

  void ShowMessage(std::string_view caption, std::string_view text, MessageStyle style) override {
    std::string lines(text);
    for (char& c : lines) {
      if (c == '\r') c = '\n';
    }
    std::string report = std::string(caption) + "\n" + lines + "\n";
    PosixFile(2, PosixFile::Ownership::kBorrowed).Write(report);
    ShowDialog(caption, lines, style);
  }

  bool HasStandardOutput() override { return has_standard_output_; }

  bool StartMailClient(const std::string& mail_client) override {
    return StartDetached(mail_client);
  }

  std::unique_ptr<File> OpenForReading(const std::string& path, int* code) override {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      *code = CodeForOpenError(errno, path, false);
      return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      close(fd);
      *code = result_code::kAccessDenied;
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd, PosixFile::Ownership::kOwned);
  }

  std::unique_ptr<File> Create(const std::string& path, int* code) override {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      *code = CodeForOpenError(errno, path, true);
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd, PosixFile::Ownership::kOwned);
  }

  std::unique_ptr<File> StandardOutput() override {
    return std::make_unique<PosixFile>(1, PosixFile::Ownership::kBorrowed);
  }

  std::unique_ptr<File> CreateBeside(const std::string& path, std::string* temp_path,
                                     int* code) override {
    std::string name = path + ".XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      *code = CodeForOpenError(errno, path, true);
      return nullptr;
    }
    // The new file keeps the access rights of the one it replaces.
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
      fchmod(fd, info.st_mode & 07777);
    } else {
      mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
    }
    *temp_path = name;
    return std::make_unique<PosixFile>(fd, PosixFile::Ownership::kOwnedSynced);
  }

  int Replace(const std::string& temp_path, const std::string& path) override {
    if (rename(temp_path.c_str(), path.c_str()) != 0) return CodeForOpenError(errno, path, true);
    int directory = open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
      fsync(directory);
      close(directory);
    }
    return 0;
  }

  void Remove(const std::string& path) override { unlink(path.c_str()); }

 private:
  bool has_standard_output_;
};

// A closed standard stream would let the next open file take its number, and what
// was meant for the terminal would land in that file.
void KeepStandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int null_fd = open("/dev/null", O_RDWR);
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
      }
    }
  }
}

}  // namespace

std::unique_ptr<Platform> MakeSystemPlatform() {
  bool has_standard_output = fcntl(1, F_GETFD) >= 0;
  KeepStandardStreamsOpen();
  // A closed pipe on standard output is a write failure to report, not a silent death.
  signal(SIGPIPE, SIG_IGN);
  return std::make_unique<PosixPlatform>(has_standard_output);
}

}  // namespace plumo
