#ifndef PLUMO_CLIENTS_CLIENT_CARDS_H_
#define PLUMO_CLIENTS_CLIENT_CARDS_H_

#include <optional>
#include <string>
#include <vector>

#include "clients/client_detection.h"
#include "platform/file_system.h"

namespace plumo {

// The store and its signature files, each as a whole path.
struct StoreFiles {
  std::string store;
  std::string sig_file;   // empty: standard output
  std::string sig2_file;  // empty: standard output
};
// Relative names of the store's [Files] start in the store's folder, as with --store.
StoreFiles StoreFilesOf(FileSystem& files, const std::string& store);

// What a client does now, against this store.
enum class ClientState {
  kFresh,       // it reads a signature file of this store, or runs plumo --print for it
  kOther,       // it has a signature Plumo does not make
  kNone,        // it adds no signature
  kUnreadable,  // its settings could not be read
};
std::string_view StateName(ClientState state);  // "fresh", "other", "none", "unreadable"
ClientState StateOf(FileSystem& files, const UserFolders& folders, const StoreFiles& store,
                    const FoundClient& client);

// The change one click makes to a client's settings file: the file, the one line put in,
// the lines of the old setting it takes the place of, and the backup made first.
struct Wiring {
  std::string file;
  std::string line;
  std::vector<std::string> replaces;
  std::string backup;
};

// One client as the page shows it.
struct ClientCard {
  std::string id, name, account;
  std::optional<std::string> reads;
  ClientState state = ClientState::kNone;
  std::string summary;             // one line in a user's words
  std::vector<std::string> steps;  // how to set it up for this store, with its real paths
  std::string separator;           // what to do about its "-- " line
  std::optional<Wiring> wire;      // the click, where one can be offered
};
ClientCard CardOf(FileSystem& files, const UserFolders& folders, const StoreFiles& store,
                  const FoundClient& client);

// Whether `command` runs plumo --print (or plumo.exe) with --store naming `store`.
bool RunsPrintFor(FileSystem& files, const UserFolders& folders, const std::string& command,
                  const std::string& store);
// The command a client runs for this store's signature, its path quoted for sh.
std::string PrintCommand(const std::string& store);

}  // namespace plumo

#endif  // PLUMO_CLIENTS_CLIENT_CARDS_H_
