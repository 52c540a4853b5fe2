#ifndef PLUMO_CLIENTS_CLIENT_DETECTION_H_
#define PLUMO_CLIENTS_CLIENT_DETECTION_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"

namespace plumo {

enum class ClientKind { kThunderbird, kClawsMail, kMutt, kNeomutt, kAerc, kEvolution };
// "Thunderbird", "Claws Mail", "mutt", …: the name a user knows it by.
std::string_view ClientName(ClientKind kind);

// Where this user's files are, from the environment: empty where it does not say.
struct UserFolders {
  std::string home;     // HOME, else USERPROFILE
  std::string config;   // XDG_CONFIG_HOME, else ~/.config
  std::string data;     // XDG_DATA_HOME, else ~/.local/share
  std::string appdata;  // APPDATA (Windows)
};
UserFolders UserFoldersOf(Console& console, const FileSystem& files);
// `path` with a leading "~/" (or a lone "~") taken as the home folder.
std::string ExpandHome(const std::string& path, const UserFolders& folders, char separator);

// What one account, identity or rc file of a mail client does with signatures, as its
// own files say.
struct FoundClient {
  ClientKind kind = ClientKind::kMutt;
  std::string id;             // stable: the client, its settings file and the account
  std::string account;        // the address or account's name, else the settings file
  std::string settings_file;  // the file that holds the signature setting
  std::string problem;        // why the settings could not be read; empty when they were
  bool signs = false;         // the account adds a signature at all
  std::string reads;          // the file it reads its signature from; empty for none
  std::string runs;           // the command whose output is its signature; empty for none
  std::string section;        // aerc: the account's section in accounts.conf
};

// The mail clients of this user that keep settings in their usual places: Thunderbird's
// profiles (~/.thunderbird, %APPDATA%\Thunderbird), Claws Mail, mutt, neomutt, aerc and
// Evolution's signature scripts. Reads only, each file within a bound; a client whose
// files are absent is left out, one whose files cannot be read is found with its problem.
std::vector<FoundClient> DetectMailClients(FileSystem& files, const UserFolders& folders);

}  // namespace plumo

#endif  // PLUMO_CLIENTS_CLIENT_DETECTION_H_
