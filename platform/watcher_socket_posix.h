#ifndef PLUMO_PLATFORM_WATCHER_SOCKET_POSIX_H_
#define PLUMO_PLATFORM_WATCHER_SOCKET_POSIX_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace plumo {

// The Unix socket by which the one watcher of a store is known, asked and stopped. It
// lives in a folder that only this user may enter: "plumo" in the runtime folder
// ($XDG_RUNTIME_DIR, else /run/user/UID, when it is this user's and closed to others),
// else ~/.cache/plumo. Its name comes from the identity of the store's folder (device
// and inode) and the store's file name, so that every path to one store, through links
// or bind mounts, meets one watcher.

// `store_target` below is the store's path with the links it ends in followed.

// The socket's file name for the store; nullopt when the store's folder cannot be
// reached.
std::optional<std::string> WatcherSocketNameOf(const std::string& store_target);

// The folders the socket may be in, in the order they are chosen.
std::vector<std::string> WatcherSocketFolders();

struct WatcherSocket {
  int listener = -1;
  int folder = -1;        // kept to remove the socket's file by name at the end
  int store_folder = -1;  // the folder whose identity names it, held so that it keeps it
  std::string name;
};

// Listens as the watcher of the store. Returns 0, or a result code: 33 while another
// watcher of the store answers, or is there and too busy to.
int ListenAsWatcher(const std::string& store_target, WatcherSocket* socket);
// Removes the socket's file, then closes it: its name is free again once this returns.
void CloseWatcherSocket(WatcherSocket& socket);

struct WatcherConnection {
  enum class Reach {
    kNone,     // no watcher listens
    kOurs,     // connected to a watcher of this user's: `fd`, `pid`
    kForeign,  // what listens is another user's; nothing was sent to it
    kBusy,     // a watcher is there but takes no more connections
  };
  Reach reach = Reach::kNone;
  int fd = -1;  // non-blocking
  pid_t pid = 0;
};

// Connects, without waiting, to the watcher of the store, wherever it listens.
WatcherConnection ConnectToWatcher(const std::string& store_target);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_WATCHER_SOCKET_POSIX_H_
