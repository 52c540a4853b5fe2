// The platform on Linux, the one POSIX system supported: files and their result codes.
// It needs Linux's own calls (renameat2, statfs and the /proc file system), so other
// POSIX systems are refused when the build is configured. Starting programs and dialogs
// are in launch_posix.cc.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/launch_posix.h"
#include "platform/monotonic_clock_posix.h"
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

// The new files of replacements not yet made, for the handler of a terminating signal
// to remove. A slot holds a path from strdup or null; a path is freed only after its slot
// was emptied, so the handler never sees freed memory.
std::atomic<char*> pending_temp_files[16];

void RegisterTempFile(const std::string& path) {
  char* copy = strdup(path.c_str());
  if (!copy) return;
  for (auto& slot : pending_temp_files) {
    char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, copy)) return;
  }
  free(copy);  // all slots taken: only a kill could leave this file, as any other
}

void UnregisterTempFile(const std::string& path) {
  for (auto& slot : pending_temp_files) {
    char* held = slot.load();
    if (held && path == held && slot.compare_exchange_strong(held, nullptr)) {
      free(held);
      return;
    }
  }
}

extern "C" void RemoveTempFilesAndEnd(int signal_number) {
  for (auto& slot : pending_temp_files) {
    if (char* path = slot.load()) unlink(path);
  }
  // The handler was reset on entry; the signal, blocked until it returns, ends the
  // program the way it would have without it.
  raise(signal_number);
}

void RemoveTempFilesOnTermination() {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction old;
    if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = RemoveTempFilesAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryPrefixOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// /dev/stdout and /dev/fd/N lead through /proc/self/fd to what the process has open,
// which must be written through that open file, never replaced.
bool IsOnProcessFileSystem(const std::string& path) {
  struct statfs info;
  constexpr long kProcSuperMagic = 0x9fa0;
  return statfs(ParentOf(path).c_str(), &info) == 0 && info.f_type == kProcSuperMagic;
}

struct FinalTarget {
  std::string path;
  bool through_process_files = false;
  bool through_foreign_link = false;  // a link that the kernel would not follow for us
};

// The kernel's rule for links in shared directories (fs.protected_symlinks): a link in
// a sticky, world-writable directory (/tmp) is followed only for its owner or the
// directory's. A link planted there by another user must not lead a write elsewhere.
bool IsForeignLink(const std::string& link, const struct stat& link_info) {
  struct stat directory;
  if (stat(ParentOf(link).c_str(), &directory) != 0) return true;
  const bool shared = (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
  if (!shared) return false;
  const uid_t user = geteuid();
  return link_info.st_uid != user && link_info.st_uid != directory.st_uid;
}

// Follows the symbolic links that `path` ends in. A link that leads nowhere gives the
// missing file it names; one too many links give the last one, which an open refuses.
FinalTarget FollowLinks(const std::string& path) {
  FinalTarget target{path};
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (lstat(target.path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    if (IsForeignLink(target.path, info)) target.through_foreign_link = true;
    // The size that lstat gives a link in /proc is not its length.
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t length = readlink(target.path.c_str(), buffer.data(), buffer.size());
    if (length < 0 || static_cast<size_t>(length) >= buffer.size()) break;
    if (IsOnProcessFileSystem(target.path)) target.through_process_files = true;
    std::string next(buffer.data(), static_cast<size_t>(length));
    target.path = next.starts_with('/') ? next : DirectoryPrefixOf(target.path) + next;
  }
  return target;
}

// The path of a new file beside `target`, for mkstemp. The file name is cut so that it
// fits a directory entry (255 bytes) with the suffix.
std::string TempTemplateBeside(const std::string& target) {
  constexpr std::string_view kSuffix = ".plumo-XXXXXX";
  std::string name = FileNameOf(target);
  if (name.size() > 255 - kSuffix.size()) name.resize(255 - kSuffix.size());
  return DirectoryPrefixOf(target) + name + std::string(kSuffix);
}

bool IsWriteProtected(const std::string& path, const struct stat& info) {
  return (info.st_mode & 0222) == 0 || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Copies the extended attributes of `from` to the open file `to`, as `cp
// --preserve=xattr` does: each one the system lets this process read and set.
void CopyExtendedAttributes(const std::string& from, int to) {
  ssize_t size = llistxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<size_t>(size));
  size = llistxattr(from.c_str(), names.data(), names.size());
  if (size <= 0) return;
  std::vector<char> value;
  for (const char* name = names.data(); name < names.data() + size; name += strlen(name) + 1) {
    ssize_t length = lgetxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<size_t>(length));
    length = lgetxattr(from.c_str(), name, value.data(), value.size());
    if (length >= 0) fsetxattr(to, name, value.data(), static_cast<size_t>(length), 0);
  }
}

// Gives the file at `temp_path` the access rights and owner of `target` where it is a
// regular file, or those of a new file.
void TakeOverAccess(const std::string& temp_path, const std::string& target) {
  int fd = open(temp_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info;
  if (lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    // Only root may give a file away; anyone may pass it to a group they are in. The
    // mode comes last, since a change of owner clears the set-id bits.
    if (fchown(fd, info.st_uid, info.st_gid) != 0) fchown(fd, static_cast<uid_t>(-1), info.st_gid);
    fchmod(fd, info.st_mode & 07777);
    // Extended attributes (POSIX ACLs among them) after the mode, which an ACL refines.
    CopyExtendedAttributes(target, fd);
  } else {
    fchmod(fd, NewFileMode());
  }
  close(fd);
}

// Swaps `temp_path` and an existing `target` in one step; false where the target does
// not exist or the file system cannot. On ext4 a rename over an existing file starts
// writing the new file out before it returns (its guard against empty files after a
// power cut), which costs a signature file several times the rest of the run; the
// exchange does not. Files written through (the store) are renamed.
bool Exchange(const std::string& temp_path, const std::string& target) {
  return renameat2(AT_FDCWD, temp_path.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
}

// Copies the file at `from` over the content of `to`, for a target that cannot be
// replaced. Returns 0 or a result code.
int CopyInPlace(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return CodeForOpenError(errno, from, false);
  int out = open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (out < 0) {
    int code = CodeForOpenError(errno, to, true);
    close(in);
    return code;
  }
  PosixFile source(in, PosixFile::Ownership::kOwned);
  PosixFile target(out, PosixFile::Ownership::kOwned);
  std::vector<char> buffer(64 * 1024);
  int code = 0;
  for (;;) {
    std::ptrdiff_t got = source.Read(buffer.data(), buffer.size(), &code);
    if (got <= 0) break;
    code = target.Write(std::string_view(buffer.data(), static_cast<size_t>(got)));
    if (code != 0) break;
  }
  int close_code = target.Close();
  return code != 0 ? code : close_code;
}

// flock on the directory of the store's final target: a directory is never replaced
// (the store is), and the lock needs no file of its own. It ends with the process.
class DirectoryLock final : public WriterLock {
 public:
  explicit DirectoryLock(int fd) : fd_(fd) {}
  ~DirectoryLock() override { close(fd_); }

 private:
  int fd_;
};

// The abstract socket address of the watcher of the store `store_path` leads to: this
// user's, and the store's full path after links, so that every name of one store meets
// one watcher. A store that is missing has its directory's full path. Too long a path
// is hashed (FNV-1a) to fit.
std::string WatcherAddressOf(const std::string& store_path) {
  const std::string target = FollowLinks(store_path).path;
  std::string full = target;
  if (char* real = realpath(target.c_str(), nullptr)) {
    full = real;
    free(real);
  } else if (char* directory = realpath(ParentOf(target).c_str(), nullptr)) {
    full = std::string(directory) + "/" + FileNameOf(target);
    free(directory);
  }
  std::string name = "plumo-watch/" + std::to_string(geteuid()) + full;
  constexpr size_t kLongest = sizeof(sockaddr_un::sun_path) - 1;
  if (name.size() > kLongest) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : full) hash = (hash ^ c) * 1099511628211ull;
    char hashed[64];
    snprintf(hashed, sizeof hashed, "plumo-watch/%u/%016llx", static_cast<unsigned>(geteuid()),
             static_cast<unsigned long long>(hash));
    name = hashed;
  }
  return name;
}

socklen_t AbstractAddress(const std::string& name, sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  memcpy(address->sun_path + 1, name.data(), name.size());  // sun_path[0] stays 0: abstract
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

constexpr std::string_view kStopRequest = "stop\n";

// A connection to the watcher of `store_path`, or -1 with errno set.
int ConnectToWatcher(const std::string& store_path) {
  sockaddr_un address;
  const socklen_t length = AbstractAddress(WatcherAddressOf(store_path), &address);
  const int watcher = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (watcher < 0) return -1;
  if (connect(watcher, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    const int error = errno;
    close(watcher);
    errno = error;
    return -1;
  }
  return watcher;
}

// inotify on the directories of the files watched, the terminating signals through a
// signalfd, and the watcher's socket for stop requests, all waited for by one poll.
class PosixWatcher final : public Watcher {
 public:
  PosixWatcher(int listener, int signals, int notifications)
      : listener_(listener), signals_(signals), notifications_(notifications) {}
  ~PosixWatcher() override {
    // The name is free again before a --stop that waits learns of the end.
    close(listener_);
    close(notifications_);
    close(signals_);
    for (int client : stop_clients_) close(client);
  }

  int WatchReads(const std::string& path) override {
    return Watch(path, IN_CLOSE_NOWRITE, WatchEvent::Kind::kRead);
  }
  int WatchChanges(const std::string& path) override {
    return Watch(path, IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE,
                 WatchEvent::Kind::kChange);
  }

  WatchEvent Wait(int64_t milliseconds) override {
    const int64_t deadline = milliseconds < 0 ? -1 : Now() + milliseconds;
    for (;;) {
      if (!pending_.empty()) {
        WatchEvent event = pending_.front();
        pending_.pop_front();
        return event;
      }
      const int64_t left = deadline < 0 ? -1 : std::max<int64_t>(deadline - Now(), 0);
      pollfd waits[] = {{signals_, POLLIN, 0}, {listener_, POLLIN, 0}, {notifications_, POLLIN, 0}};
      const int ready = poll(waits, 3, left > INT32_MAX ? INT32_MAX : static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) {
        if (deadline >= 0 && Now() >= deadline) return {WatchEvent::Kind::kTimeout, ""};
        if (ready < 0) return {WatchEvent::Kind::kStop, ""};  // nothing left to wait with
        continue;
      }
      if (waits[0].revents) {
        signalfd_siginfo signal_info;
        if (read(signals_, &signal_info, sizeof signal_info) > 0)
          return {WatchEvent::Kind::kStop, ""};
      }
      if (waits[1].revents && AcceptStopRequest()) return {WatchEvent::Kind::kStop, ""};
      if (waits[2].revents) ReadNotifications();
    }
  }

  int64_t Now() override { return MonotonicMilliseconds(); }

  void Note(std::string_view text) override {
    PosixFile(2, PosixFile::Ownership::kBorrowed).Write(std::string(text) + "\n");
  }

 private:
  struct Name {
    std::string file_name;
    uint32_t mask;
    WatchEvent::Kind kind;
    std::string path;
  };

  int Watch(const std::string& path, uint32_t mask, WatchEvent::Kind kind) {
    const std::string target = FollowLinks(path).path;
    const std::string directory = ParentOf(target);
    const int wd = inotify_add_watch(notifications_, directory.c_str(), mask | IN_MASK_ADD);
    if (wd < 0) return CodeForOpenError(errno, directory, false);
    names_[wd].push_back({FileNameOf(target), mask, kind, path});
    return 0;
  }

  // One connection to the socket: a stop request, or a look whether a watcher runs.
  // The stopping program keeps its connection until this process ends, to learn of it.
  bool AcceptStopRequest() {
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return false;
    // An abstract socket has no permissions of its own: only this user may stop it.
    ucred peer{};
    socklen_t peer_size = sizeof peer;
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 ||
        peer.uid != geteuid()) {
      close(client);
      return false;
    }
    timeval patience{1, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    char request[16];
    const ssize_t got = recv(client, request, sizeof request, 0);
    if (got == static_cast<ssize_t>(kStopRequest.size()) &&
        std::string_view(request, static_cast<size_t>(got)) == kStopRequest) {
      stop_clients_.push_back(client);
      return true;
    }
    close(client);
    return false;
  }

  void ReadNotifications() {
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = read(notifications_, buffer, sizeof buffer);
    for (ssize_t at = 0; got > 0 && at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        QueueEvery(WatchEvent::Kind::kRead);  // some reads were lost: assume one
        continue;
      }
      if (event->len == 0) continue;  // the directory itself
      const std::string_view name(event->name);
      auto names = names_.find(event->wd);
      if (names == names_.end()) continue;
      for (const Name& watched : names->second) {
        if (watched.file_name == name && (event->mask & watched.mask)) Queue(watched);
      }
    }
  }

  // One event of a kind and path is enough until it is taken.
  void Queue(const Name& watched) {
    for (const WatchEvent& queued : pending_) {
      if (queued.kind == watched.kind && queued.path == watched.path) return;
    }
    pending_.push_back({watched.kind, watched.path});
  }
  void QueueEvery(WatchEvent::Kind kind) {
    for (const auto& [wd, names] : names_) {
      for (const Name& watched : names) {
        if (watched.kind == kind) return Queue(watched);
      }
    }
  }

  int listener_;
  int signals_;
  int notifications_;
  std::vector<int> stop_clients_;
  std::map<int, std::vector<Name>> names_;
  std::deque<WatchEvent> pending_;
};

class PosixPlatform : public Platform {
 public:
  // `has_standard_output`: whether standard output was open when the program started.
  PosixPlatform(bool has_standard_output, bool has_standard_error)
      : has_standard_output_(has_standard_output), has_standard_error_(has_standard_error) {}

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

  Kind KindOf(const std::string& path) override {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) return S_ISREG(info.st_mode) ? Kind::kOrdinaryFile : Kind::kOther;
    return errno == ENOENT || errno == ENOTDIR ? Kind::kNothing : Kind::kOther;
  }

  std::optional<FileIdentity> IdentityOf(const std::string& path) override {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return IdentityFrom(info);
  }

  std::unique_ptr<WriterLock> TryLockWriters(const std::string& path, int* code) override {
    const std::string directory = ParentOf(FollowLinks(path).path);
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      *code = CodeForOpenError(errno, directory, false);
      return nullptr;
    }
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      *code = errno == EWOULDBLOCK ? result_code::kLockViolation : result_code::kGeneralFailure;
      close(fd);
      return nullptr;
    }
    return std::make_unique<DirectoryLock>(fd);
  }

  std::unique_ptr<Watcher> StartWatcher(const std::string& store_path, int* code) override {
    sockaddr_un address;
    const socklen_t length = AbstractAddress(WatcherAddressOf(store_path), &address);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
      *code = result_code::kGeneralFailure;
      return nullptr;
    }
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 8) != 0) {
      *code = errno == EADDRINUSE ? result_code::kLockViolation : result_code::kGeneralFailure;
      close(listener);
      return nullptr;
    }
    // From now on a terminating signal waits for the watcher to take it, between two
    // signatures, so that it never ends the process with a new file half made. The
    // signals stay blocked until the process ends.
    sigset_t terminating;
    sigemptyset(&terminating);
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&terminating, signal_number);
    sigprocmask(SIG_BLOCK, &terminating, nullptr);
    const int signals = signalfd(-1, &terminating, SFD_CLOEXEC | SFD_NONBLOCK);
    const int notifications = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (signals < 0 || notifications < 0) {
      *code = errno == EMFILE || errno == ENFILE ? result_code::kTooManyOpenFiles
                                                 : result_code::kGeneralFailure;
      if (signals >= 0) close(signals);
      if (notifications >= 0) close(notifications);
      close(listener);
      return nullptr;
    }
    return std::make_unique<PosixWatcher>(listener, signals, notifications);
  }

  bool WatcherRuns(const std::string& store_path) override {
    // A connection closed without a request is a look, which the watcher passes over.
    const int watcher = ConnectToWatcher(store_path);
    if (watcher < 0) return false;
    close(watcher);
    return true;
  }

  int StopWatcher(const std::string& store_path) override {
    const int watcher = ConnectToWatcher(store_path);
    if (watcher < 0) {
      return errno == ECONNREFUSED || errno == ENOENT ? result_code::kFileNotFound
                                                      : result_code::kGeneralFailure;
    }
    // The watcher closes the connection when it ends.
    timeval patience{10, 0};
    setsockopt(watcher, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    int code = result_code::kGeneralFailure;
    if (send(watcher, kStopRequest.data(), kStopRequest.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(kStopRequest.size())) {
      char ignored;
      ssize_t got;
      while ((got = recv(watcher, &ignored, 1, 0)) < 0 && errno == EINTR) {
      }
      if (got == 0) code = 0;
    }
    close(watcher);
    return code;
  }

  void Pause(int milliseconds) override {
    timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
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

  bool WriteStandardError(std::string_view text) override {
    return has_standard_error_ && PosixFile(2, PosixFile::Ownership::kBorrowed).Write(text) == 0;
  }

  bool StartMailClient(const std::string& mail_client) override {
    return StartDetached(mail_client);
  }

  std::unique_ptr<File> OpenForReading(const std::string& path, int* code) override {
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

  std::unique_ptr<File> CreateBeside(const std::string& path, Placement placement,
                                     Replacement* replacement, int* code) override {
    FinalTarget target =
        placement == Placement::kBesideName ? FinalTarget{path} : FollowLinks(path);
    *replacement = Replacement{"", target.path, placement};
    if (target.through_foreign_link) {
      *code = result_code::kPathNotFound;
      return nullptr;
    }
    struct stat info;
    bool exists = lstat(target.path.c_str(), &info) == 0;
    const bool may_write_in_place = placement == Placement::kBesideTargetOrInPlace;
    if (may_write_in_place &&
        (target.through_process_files || (exists && !S_ISREG(info.st_mode)))) {
      return Create(path, code);
    }
    if (exists &&
        (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && IsWriteProtected(target.path, info)))) {
      *code = result_code::kAccessDenied;
      return nullptr;
    }
    std::string temp_path = TempTemplateBeside(target.path);
    int fd = mkostemp(temp_path.data(), O_CLOEXEC);
    if (fd < 0) {
      if (may_write_in_place && (errno == EACCES || errno == EPERM)) return Create(path, code);
      *code = CodeForOpenError(errno, temp_path, true);
      return nullptr;
    }
    RegisterTempFile(temp_path);
    replacement->temp_path = temp_path;
    const bool synced = placement == Placement::kBesideTarget || placement == Placement::kNewTarget;
    auto ownership = synced ? PosixFile::Ownership::kOwnedSynced
                                                           : PosixFile::Ownership::kOwned;
    return std::make_unique<PosixFile>(fd, ownership);
  }

  int Replace(const Replacement& replacement) override {
    if (replacement.in_place()) return 0;
    const std::string& temp_path = replacement.temp_path;
    const std::string& target = replacement.target;
    TakeOverAccess(temp_path, target);
    if (replacement.placement == Placement::kNewTarget) {
      if (renameat2(AT_FDCWD, temp_path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
      }
      return errno == EEXIST ? result_code::kFileExists : CodeForOpenError(errno, target, true);
    }
    const bool written_through = replacement.placement == Placement::kBesideTarget;
    if (!written_through && Exchange(temp_path, target)) {
      Remove(temp_path);  // now the old file
      return 0;
    }
    if (rename(temp_path.c_str(), target.c_str()) != 0) {
      // A mount point (a file bound into a container, say) is written, not replaced.
      if (errno != EBUSY || replacement.placement != Placement::kBesideTargetOrInPlace) {
        return CodeForOpenError(errno, target, true);
      }
      if (int code = CopyInPlace(temp_path, target)) return code;
      Remove(temp_path);
      return 0;
    }
    UnregisterTempFile(temp_path);
    if (written_through) {
      int directory = open(ParentOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (directory >= 0) {
        fsync(directory);
        close(directory);
      }
    }
    return 0;
  }

  void Remove(const std::string& path) override {
    unlink(path.c_str());
    UnregisterTempFile(path);
  }

  int AddName(const std::string& path, const std::string& new_name) override {
    if (linkat(AT_FDCWD, path.c_str(), AT_FDCWD, new_name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return 0;
    }
    return errno == EEXIST ? result_code::kFileExists : CodeForOpenError(errno, new_name, true);
  }

 private:
  bool has_standard_output_;
  bool has_standard_error_;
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

std::unique_ptr<File> BorrowStandardInput() {
  return std::make_unique<PosixFile>(0, PosixFile::Ownership::kBorrowed);
}

std::unique_ptr<Platform> MakeSystemPlatform() {
  bool has_standard_output = fcntl(1, F_GETFD) >= 0;
  bool has_standard_error = fcntl(2, F_GETFD) >= 0;
  KeepStandardStreamsOpen();
  // A closed pipe on standard output is a write failure to report, not a silent death.
  signal(SIGPIPE, SIG_IGN);
  RemoveTempFilesOnTermination();
  return std::make_unique<PosixPlatform>(has_standard_output, has_standard_error);
}

}  // namespace plumo
