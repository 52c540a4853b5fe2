/*
 * Looks up each known mail program on the search path and returns those found, with their paths.
 * The results keep the order of the table.
 */
#include "clients/installed_clients.h"

#include <string_view>

namespace plumo {

namespace {

struct ClientProgram {
  ClientKind kind;
  std::string_view program;
  bool in_terminal;
};

constexpr ClientProgram kPrograms[] = {
    {ClientKind::kThunderbird, "thunderbird", false},
    {ClientKind::kClawsMail, "claws-mail", false},
    {ClientKind::kMutt, "mutt", true},
    {ClientKind::kNeomutt, "neomutt", true},
    {ClientKind::kAerc, "aerc", true},
    {ClientKind::kEvolution, "evolution", false},
};

}  // namespace

std::vector<InstalledClient> InstalledClients(Platform& platform) {
  std::vector<InstalledClient> found;
  for (const ClientProgram& client : kPrograms) {
    // A program that is not found is left out without an error, so the list may be empty; mutt and
    // neomutt can both be in it.
    if (std::optional<std::string> path = platform.ProgramOnPath(client.program)) {
      found.push_back({client.kind, *path, client.in_terminal});
    }
  }
  return found;
}

}  // namespace plumo
