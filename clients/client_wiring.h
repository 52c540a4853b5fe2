#ifndef PLUMO_CLIENTS_CLIENT_WIRING_H_
#define PLUMO_CLIENTS_CLIENT_WIRING_H_

#include <optional>
#include <string>

#include "clients/client_cards.h"
#include "clients/client_detection.h"
#include "platform/file_system.h"

namespace plumo {

// The one click that sets a client up for this store: offered only for the plain line
// files of clients that read them at their start and need not be closed (mutt and
// neomutt: one "set signature" line added at the end; aerc: the account's signature
// lines replaced by one signature-cmd), whose file is an ordinary file of this user's,
// inside the home folder (a link that leads elsewhere is refused), and only with a
// store path that sh can be given inside single quotes. Nothing for a client already
// fresh; nullopt with *why in a user's words where the click is refused, and an empty
// *why where the client has none.
std::optional<Wiring> PlanWiring(FileSystem& files, const UserFolders& folders,
                                 const StoreFiles& store, const FoundClient& client,
                                 std::string* why);

// Why a click was not made.
struct WiringFailure {
  enum class Kind {
    kStale,    // the file or the line is no longer what the user saw and confirmed
    kRefused,  // no click is offered for it (PlanWiring's reason)
    kFailed,   // the backup or the write failed; the file is as it was
  };
  Kind kind = Kind::kFailed;
  std::string text;
};

// Makes the change of PlanWiring, only when `file` and `line` are what it plans now:
// first a second name of the file as it is (its backup, *backup, a name no file had),
// then the new content through a ReplacingFile beside the file's target, which keeps a
// link a link and the file's permissions and owner. A file changed meanwhile is left as
// it is.
std::optional<WiringFailure> ApplyWiring(FileSystem& files, const UserFolders& folders,
                                         const StoreFiles& store, const FoundClient& client,
                                         const std::string& file, const std::string& line,
                                         std::string* backup);

}  // namespace plumo

#endif  // PLUMO_CLIENTS_CLIENT_WIRING_H_
