/*
 * Gives each call the same failure, whose text says what this build lacks, and uses none of the
 * arguments.
 */
#include "host/printed_signature.h"

namespace plumo {

PrintedSignature SignatureFor(Platform&, const std::string&, const MessageContext&,
                              const EntryFilter&) {
  return {PrintedSignature::Kind::kFailure,
          "this build of plumo-thunderbird-host cannot draw a signature: plumo --print is "
          "not part of it"};
}

}  // namespace plumo
