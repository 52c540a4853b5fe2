#ifndef PLUMO_CLIENTS_MUTT_RC_H_
#define PLUMO_CLIENTS_MUTT_RC_H_

#include <optional>
#include <string>
#include <string_view>

namespace plumo {

// The signature an rc file of mutt or neomutt sets: its last "set signature=…" (or
// "unset signature", an empty value), with the value's quotes and escapes read as mutt
// reads them. A trailing '|' makes it a command, whose output is the signature.
struct MuttSignature {
  std::string value;
  size_t line = 0;  // from 0
};
std::optional<MuttSignature> ReadMuttSignature(std::string_view rc);

}  // namespace plumo

#endif  // PLUMO_CLIENTS_MUTT_RC_H_
