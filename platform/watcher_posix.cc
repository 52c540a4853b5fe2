// The watcher on Linux and its stop requests.

#include "platform/watcher_posix.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_posix.h"
#include "platform/monotonic_clock_posix.h"
#include "platform/replacement_posix.h"
#include "platform/result_codes.h"
#include "platform/watcher_socket_posix.h"

namespace plumo {

namespace {

constexpr std::string_view kStopRequest = "stop\n";

// Waits up to `milliseconds` for the peer of the non-blocking `connection` to close it.
bool WaitForEnd(int connection, int milliseconds) {
  const int64_t deadline = MonotonicMilliseconds() + milliseconds;
  for (;;) {
    char ignored;
    const ssize_t got = recv(connection, &ignored, 1, 0);
    if (got == 0) return true;
    if (got < 0 && errno != EAGAIN && errno != EINTR) return false;
    const int64_t left = deadline - MonotonicMilliseconds();
    if (left <= 0) return false;
    pollfd wait{connection, POLLIN, 0};
    poll(&wait, 1, static_cast<int>(left));
  }
}

// inotify on the directories of the files watched, the terminating signals through a
// signalfd, and the watcher's socket for stop requests, all waited for by one poll.
class PosixWatcher final : public Watcher {
 public:
  PosixWatcher(WatcherSocket socket, int signals, int notifications)
      : socket_(socket),
        listener_(socket.listener),
        signals_(signals),
        notifications_(notifications) {}
  ~PosixWatcher() override {
    // The name is free again before a --stop that waits learns of the end.
    CloseWatcherSocket(socket_);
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
  void Forget(const std::string& path) override {
    std::erase_if(names_, [&](const Name& watched) { return watched.path == path; });
    std::erase_if(pending_, [&](const WatchEvent& event) { return event.path == path; });
  }

  WatchEvent Wait(int64_t milliseconds) override { return WaitFor(milliseconds, true); }
  WatchEvent WaitForStop(int64_t milliseconds) override { return WaitFor(milliseconds, false); }

  int EnterDirectoryOf(const std::string& path) override {
    const std::string directory = ParentOf(path);
    if (chdir(directory.c_str()) != 0) return CodeForOpenError(errno, directory, false);
    return TakeNameOfStore(path);
  }

  int64_t Now() override { return MonotonicMilliseconds(); }

  void Note(std::string_view text) override {
    PosixFile(2, PosixFile::Ownership::kBorrowed).Write(std::string(text) + "\n");
  }

 private:
  // What is watched of one path. Its directories are watched by inotify, which knows
  // only names: `target` is what the path led to when its links were last followed.
  struct Name {
    std::string path;
    WatchEvent::Kind kind;
    uint32_t mask;
    std::string target;
    int target_watch;
    int name_watch;  // the directory of `path` itself, where a link may take its place
    // The parent of the target's directory, which reports that directory's removal even
    // while it is a working directory, and so reports no removal of its own.
    int parent_watch;
    std::string folder_name;
  };

  static constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;
  static constexpr uint32_t kNameReplaced = IN_CREATE | IN_MOVED_TO;

  int Watch(const std::string& path, uint32_t mask, WatchEvent::Kind kind) {
    Name watched{path, kind, mask, FollowLinks(path).path, -1, -1, -1, ""};
    if (int code = WatchDirectories(watched)) return code;
    names_.push_back(std::move(watched));
    return 0;
  }

  int WatchDirectories(Name& watched) {
    const uint32_t own = IN_MASK_ADD | IN_ONLYDIR | IN_DELETE_SELF | IN_MOVE_SELF;
    const std::string directory = ParentOf(watched.target);
    // A name watched for reads is followed again when it is replaced.
    const uint32_t replaced = watched.kind == WatchEvent::Kind::kRead ? kNameReplaced : 0;
    watched.target_watch =
        inotify_add_watch(notifications_, directory.c_str(), watched.mask | replaced | own);
    if (watched.target_watch < 0) return CodeForAddWatchError(errno, directory);
    if (char* real = realpath(directory.c_str(), nullptr)) {
      const std::string full = real;
      free(real);
      watched.folder_name = FileNameOf(full);
      watched.parent_watch = full == "/" ? -1
                                         : inotify_add_watch(notifications_, ParentOf(full).c_str(),
                                                             IN_DELETE | IN_MOVED_FROM | own);
    }
    watched.name_watch = watched.target_watch;
    if (watched.kind != WatchEvent::Kind::kRead || watched.target == watched.path) return 0;
    const std::string name_directory = ParentOf(watched.path);
    watched.name_watch =
        inotify_add_watch(notifications_, name_directory.c_str(), kNameReplaced | own);
    if (watched.name_watch < 0) return CodeForAddWatchError(errno, name_directory);
    return 0;
  }

  // The folder made anew names the store otherwise: the new name is taken, unless a
  // watcher started meanwhile took it, and the old one, and the old folder, let go.
  int TakeNameOfStore(const std::string& store_path) {
    const std::string target = FollowLinks(store_path).path;
    const std::optional<std::string> name = WatcherSocketNameOf(target);
    if (!name || *name == socket_.name) return 0;
    WatcherSocket fresh;
    if (int code = ListenAsWatcher(target, &fresh)) return code;
    CloseWatcherSocket(socket_);
    socket_ = fresh;
    listener_ = fresh.listener;
    return 0;
  }

  static int CodeForAddWatchError(int error, const std::string& directory) {
    // A missing directory reads as one, however far up it is missing.
    if (error == ENOSPC) return result_code::kNoMoreWatches;
    if (error == ENOENT || error == ENOTDIR) return result_code::kPathNotFound;
    return CodeForOpenError(error, directory, false);
  }

  // One connection to the socket: a stop request, or a look whether a watcher runs.
  // The stopping program keeps its connection until this process ends, to learn of it.
  bool AcceptStopRequest() {
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return false;
    // Only this user may stop it, whatever the folder's permissions say.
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

  WatchEvent WaitFor(int64_t milliseconds, bool with_files) {
    const int64_t deadline = milliseconds < 0 ? -1 : Now() + milliseconds;
    for (;;) {
      if (with_files && !pending_.empty()) {
        WatchEvent event = pending_.front();
        pending_.pop_front();
        return event;
      }
      const int64_t left = deadline < 0 ? -1 : std::max<int64_t>(deadline - Now(), 0);
      pollfd waits[] = {{signals_, POLLIN, 0}, {listener_, POLLIN, 0}, {notifications_, POLLIN, 0}};
      const int ready =
          poll(waits, with_files ? 3 : 2, left > INT32_MAX ? INT32_MAX : static_cast<int>(left));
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
      if (with_files && waits[2].revents) ReadNotifications();
    }
  }

  // Everything the kernel holds, in large reads: a reader in a tight loop costs one
  // wake-up for many closes.
  void ReadNotifications() {
    for (;;) {
      const ssize_t got = read(notifications_, buffer_, sizeof buffer_);
      if (got <= 0) return;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer_ + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        Take(*event);
      }
    }
  }

  void Take(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
      QueueEvery(WatchEvent::Kind::kRead);  // some reads were lost: assume one
      return;
    }
    if (event.mask & kFolderGone) return LoseDirectory(event.wd);
    if (event.len == 0) return;
    const std::string_view name(event.name);
    std::vector<Name*> moved;
    std::vector<int> gone;
    for (Name& watched : names_) {
      if (watched.parent_watch == event.wd && (event.mask & (IN_DELETE | IN_MOVED_FROM)) &&
          watched.folder_name == name) {
        gone.push_back(watched.target_watch);
      }
      if (watched.target_watch == event.wd && FileNameOf(watched.target) == name &&
          (event.mask & watched.mask)) {
        Queue(watched.kind, watched.path);
      }
      if (watched.kind == WatchEvent::Kind::kRead && (event.mask & kNameReplaced) &&
          ((watched.name_watch == event.wd && FileNameOf(watched.path) == name) ||
           (watched.target_watch == event.wd && FileNameOf(watched.target) == name))) {
        moved.push_back(&watched);
      }
    }
    for (Name* watched : moved) FollowAgain(*watched);
    for (int watch : gone) LoseDirectory(watch);
  }

  // A name replaced may be a link now, or lead elsewhere; most often it is only a new
  // signature in its place.
  void FollowAgain(Name& watched) {
    const std::string target = FollowLinks(watched.path).path;
    if (target == watched.target) return;
    watched.target = target;
    if (WatchDirectories(watched) != 0) {
      Queue(WatchEvent::Kind::kLost, watched.path);
      return;
    }
    Queue(WatchEvent::Kind::kChange, watched.path);
  }

  // The directory was removed, moved away, or is no longer watched: the names in it
  // are reported lost, and forgotten until they are watched again.
  void LoseDirectory(int watch) {
    bool lost = false;
    for (const Name& watched : names_) {
      if (watched.target_watch != watch && watched.name_watch != watch) continue;
      Queue(WatchEvent::Kind::kLost, watched.path);
      lost = true;
    }
    if (!lost) return;
    std::erase_if(names_, [&](const Name& watched) {
      return watched.target_watch == watch || watched.name_watch == watch;
    });
    inotify_rm_watch(notifications_, watch);  // a directory moved away is watched still
  }

  // One event of a kind and path is enough until it is taken.
  void Queue(WatchEvent::Kind kind, const std::string& path) {
    for (const WatchEvent& queued : pending_) {
      if (queued.kind == kind && queued.path == path) return;
    }
    pending_.push_back({kind, path});
  }
  void QueueEvery(WatchEvent::Kind kind) {
    for (const Name& watched : names_) {
      if (watched.kind == kind) return Queue(kind, watched.path);
    }
  }

  WatcherSocket socket_;
  int listener_;
  int signals_;
  int notifications_;
  std::vector<int> stop_clients_;
  std::vector<Name> names_;
  std::deque<WatchEvent> pending_;
  alignas(inotify_event) char buffer_[64 * 1024];
};

}  // namespace

std::unique_ptr<Watcher> StartPosixWatcher(const std::string& store_path, int* code) {
  WatcherSocket socket;
  if (int failed = ListenAsWatcher(FollowLinks(store_path).path, &socket)) {
    *code = failed;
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
    // inotify_init1 says EMFILE when this user's inotify instances are used up.
    *code = notifications < 0 && errno == EMFILE ? result_code::kNoMoreWatchInstances
            : errno == EMFILE || errno == ENFILE ? result_code::kTooManyOpenFiles
                                                 : result_code::kGeneralFailure;
    if (signals >= 0) close(signals);
    if (notifications >= 0) close(notifications);
    CloseWatcherSocket(socket);
    return nullptr;
  }
  return std::make_unique<PosixWatcher>(socket, signals, notifications);
}

bool WatcherRunsFor(const std::string& store_path) {
  // A connection closed without a request is a look, which the watcher passes over.
  const WatcherConnection watcher = ConnectToWatcher(FollowLinks(store_path).path);
  if (watcher.fd >= 0) close(watcher.fd);
  return watcher.reach == WatcherConnection::Reach::kOurs ||
         watcher.reach == WatcherConnection::Reach::kBusy;
}

int StopWatcherOf(const std::string& store_path, int64_t* watcher_pid) {
  const WatcherConnection watcher = ConnectToWatcher(FollowLinks(store_path).path);
  switch (watcher.reach) {
    case WatcherConnection::Reach::kNone:
      return result_code::kFileNotFound;
    case WatcherConnection::Reach::kForeign:
      return result_code::kAccessDenied;
    case WatcherConnection::Reach::kBusy:
      return result_code::kNoAnswer;
    case WatcherConnection::Reach::kOurs:
      break;
  }
  *watcher_pid = watcher.pid;
  int code = result_code::kNoAnswer;
  if (send(watcher.fd, kStopRequest.data(), kStopRequest.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(kStopRequest.size()) &&
      WaitForEnd(watcher.fd, 10000)) {
    code = 0;
  }
  close(watcher.fd);
  return code;
}

}  // namespace plumo
