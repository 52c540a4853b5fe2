#ifndef PLUMO_CLIENTS_INSTALLED_CLIENTS_H_
#define PLUMO_CLIENTS_INSTALLED_CLIENTS_H_

#include <string>
#include <vector>

#include "clients/client_detection.h"
#include "platform/platform.h"

namespace plumo {

// A mail client's program found on PATH.
struct InstalledClient {
  ClientKind kind = ClientKind::kThunderbird;
  std::string path;  // whole, as MailClient may hold it
  // Runs in a terminal (mutt, neomutt, aerc): plumo, started without one, must not start
  // it; it gets its signature from plumo --print instead.
  bool in_terminal = false;
};

// The mail clients whose program is on PATH, in ClientKind's order: those plumo may start
// as MailClient, and those that run in a terminal.
std::vector<InstalledClient> InstalledClients(Platform& platform);

}  // namespace plumo

#endif  // PLUMO_CLIENTS_INSTALLED_CLIENTS_H_
