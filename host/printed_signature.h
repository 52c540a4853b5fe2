#ifndef PLUMO_HOST_PRINTED_SIGNATURE_H_
#define PLUMO_HOST_PRINTED_SIGNATURE_H_

#include <string>

#include "platform/platform.h"
#include "store/filter_words.h"
#include "store/rules.h"

namespace plumo {

// What plumo --print gives for a message: the signature's bytes, no signature (a rule
// says none), or a failure in plumo's words.
struct PrintedSignature {
  enum class Kind { kText, kNone, kFailure };
  Kind kind = Kind::kFailure;
  std::string text;  // the signature with LF line ends, or the failure's message
};

// The signature plumo --print --store `store` would print for `message`, narrowed by
// `filter`, drawn in the store's saved round.
PrintedSignature SignatureFor(Platform& platform, const std::string& store,
                              const MessageContext& message, const EntryFilter& filter);

}  // namespace plumo

#endif  // PLUMO_HOST_PRINTED_SIGNATURE_H_
