// The watcher's socket on Linux. Other users must not be able to take its name, answer
// in its place or receive its stop requests, so it is a file in a folder of this user's
// that no one else may enter, and whoever answers is checked before it is believed.

#include "platform/watcher_socket_posix.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/result_codes.h"

namespace plumo {

namespace {

bool IsClosedToOthers(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// The runtime folder of this user's session, when it is one no one else may enter.
std::optional<std::string> RuntimeFolder() {
  std::vector<std::string> candidates;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    candidates.push_back(runtime);
  }
  candidates.push_back("/run/user/" + std::to_string(geteuid()));
  for (const std::string& candidate : candidates) {
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && IsClosedToOthers(info)) return candidate;
  }
  return std::nullopt;
}

// From the user database rather than $HOME, so that every program of the user's finds
// the same folder; getpwuid_r, since the page asks from a thread of its own.
std::optional<std::string> HomeFolder() {
  passwd entry;
  passwd* user = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &user) != 0 || !user ||
      !user->pw_dir || user->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return std::string(user->pw_dir);
}

// Opens `path` if it is a folder of this user's that no one else may enter, creating it
// first with `create`; -1 otherwise.
int OpenClosedFolder(const std::string& path, bool create) {
  if (create) mkdir(path.c_str(), 0700);
  const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return -1;
  struct stat info;
  if (fstat(folder, &info) != 0 || !IsClosedToOthers(info)) {
    close(folder);
    return -1;
  }
  return folder;
}

// Addresses the socket through the folder already checked, so that nothing can swap the
// folder in between, and so that a long home path still fits sun_path.
socklen_t AddressIn(int folder, const std::string& name, sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  snprintf(address->sun_path, sizeof address->sun_path, "/proc/self/fd/%d/%s", folder,
           name.c_str());
  return static_cast<socklen_t>(sizeof(sockaddr_un));
}

WatcherConnection ConnectIn(int folder, const std::string& name) {
  WatcherConnection connection;
  sockaddr_un address;
  const socklen_t length = AddressIn(folder, name, &address);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return connection;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    // A full backlog: something listens there and accepts nobody.
    if (errno == EAGAIN) connection.reach = WatcherConnection::Reach::kBusy;
    close(fd);
    return connection;
  }
  ucred peer{};
  socklen_t peer_size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 || peer.uid != geteuid()) {
    connection.reach = WatcherConnection::Reach::kForeign;
    close(fd);
    return connection;
  }
  connection.reach = WatcherConnection::Reach::kOurs;
  connection.fd = fd;
  connection.pid = peer.pid;
  return connection;
}

// Whether a watcher is at `name` in `folder`; the connection is not kept.
bool SomethingAnswers(int folder, const std::string& name) {
  WatcherConnection connection = ConnectIn(folder, name);
  if (connection.fd >= 0) close(connection.fd);
  return connection.reach != WatcherConnection::Reach::kNone;
}

bool SomethingAnswersAnywhere(const std::string& name) {
  for (const std::string& path : WatcherSocketFolders()) {
    const int folder = OpenClosedFolder(path, false);
    if (folder < 0) continue;
    const bool answers = SomethingAnswers(folder, name);
    close(folder);
    if (answers) return true;
  }
  return false;
}

// The first folder of WatcherSocketFolders that is, or can be made, this user's alone.
int OpenFolderToListenIn() {
  if (std::optional<std::string> home = HomeFolder()) mkdir((*home + "/.cache").c_str(), 0700);
  for (const std::string& path : WatcherSocketFolders()) {
    const int folder = OpenClosedFolder(path, true);
    if (folder >= 0) return folder;
  }
  return -1;
}

// Two watchers starting at once must not both find a socket stale and replace it.
bool LockFolder(int folder) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (flock(folder, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    usleep(10000);
  }
  return false;
}

int Bind(int listener, int folder, const std::string& name) {
  sockaddr_un address;
  const socklen_t length = AddressIn(folder, name, &address);
  return bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 ? 0 : errno;
}

}  // namespace

namespace {

std::string FolderOf(const std::string& store_target) {
  const size_t slash = store_target.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : store_target.substr(0, slash);
}

std::string FileNameOf(const std::string& store_target) {
  const size_t slash = store_target.find_last_of('/');
  return slash == std::string::npos ? store_target : store_target.substr(slash + 1);
}

// FNV-1a of the folder's identity and the file name.
std::string NameFor(const struct stat& folder, const std::string& file_name) {
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](const void* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      hash = (hash ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    }
  };
  const uint64_t device = folder.st_dev, inode = folder.st_ino;
  mix(&device, sizeof device);
  mix(&inode, sizeof inode);
  mix(file_name.data(), file_name.size());
  char name[32];
  snprintf(name, sizeof name, "watch-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

}  // namespace

std::optional<std::string> WatcherSocketNameOf(const std::string& store_target) {
  struct stat info;
  if (stat(FolderOf(store_target).c_str(), &info) != 0) return std::nullopt;
  return NameFor(info, FileNameOf(store_target));
}

std::vector<std::string> WatcherSocketFolders() {
  std::vector<std::string> folders;
  if (std::optional<std::string> runtime = RuntimeFolder()) folders.push_back(*runtime + "/plumo");
  if (std::optional<std::string> home = HomeFolder()) folders.push_back(*home + "/.cache/plumo");
  return folders;
}

namespace {

int ListenAsWatcherOf(const struct stat& store_folder, const std::string& file_name,
                      WatcherSocket* socket_out) {
  const std::string name = NameFor(store_folder, file_name);
  // A watcher started with another environment may listen in another of the folders.
  if (SomethingAnswersAnywhere(name)) return result_code::kLockViolation;
  const int folder = OpenFolderToListenIn();
  if (folder < 0) return result_code::kAccessDenied;
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0 || !LockFolder(folder)) {
    if (listener >= 0) close(listener);
    close(folder);
    return result_code::kGeneralFailure;
  }
  int error = Bind(listener, folder, name);
  if (error == EADDRINUSE) {
    if (SomethingAnswers(folder, name)) {
      error = EADDRINUSE;
    } else {
      // Left by a watcher that was killed: nobody listens, and the folder is locked.
      unlinkat(folder, name.c_str(), 0);
      error = Bind(listener, folder, name);
    }
  }
  if (error == 0 && listen(listener, 8) != 0) error = errno;
  flock(folder, LOCK_UN);
  if (error != 0) {
    close(listener);
    close(folder);
    return error == EADDRINUSE ? result_code::kLockViolation : result_code::kGeneralFailure;
  }
  *socket_out = WatcherSocket{listener, folder, -1, name};
  return 0;
}

}  // namespace

int ListenAsWatcher(const std::string& store_target, WatcherSocket* socket_out) {
  // Held open while the name is held: a removed folder's inode is not given to another
  // folder, whose store would then seem watched, until the last hold on it ends.
  const int store_folder = open(FolderOf(store_target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat info;
  if (store_folder < 0 || fstat(store_folder, &info) != 0) {
    if (store_folder >= 0) close(store_folder);
    return result_code::kPathNotFound;
  }
  const int code = ListenAsWatcherOf(info, FileNameOf(store_target), socket_out);
  if (code != 0) {
    close(store_folder);
    return code;
  }
  socket_out->store_folder = store_folder;
  return 0;
}

void CloseWatcherSocket(WatcherSocket& socket) {
  if (socket.listener < 0) return;
  unlinkat(socket.folder, socket.name.c_str(), 0);
  close(socket.listener);
  close(socket.folder);
  if (socket.store_folder >= 0) close(socket.store_folder);
  socket.listener = socket.folder = socket.store_folder = -1;
}

WatcherConnection ConnectToWatcher(const std::string& store_target) {
  const std::optional<std::string> name = WatcherSocketNameOf(store_target);
  if (!name) return {};
  for (const std::string& path : WatcherSocketFolders()) {
    const int folder = OpenClosedFolder(path, false);
    if (folder < 0) continue;
    WatcherConnection connection = ConnectIn(folder, *name);
    close(folder);
    if (connection.reach != WatcherConnection::Reach::kNone) return connection;
  }
  return {};
}

}  // namespace plumo
