#ifndef PLUMO_ROTATOR_PRINT_RUN_H_
#define PLUMO_ROTATOR_PRINT_RUN_H_

#include <optional>
#include <string>

#include "platform/platform.h"
#include "rotator/run_failure.h"
#include "store/filter_words.h"
#include "store/rules.h"

namespace plumo {

// What plumo --print is given on its command line.
struct PrintRequest {
  std::string store;       // --store; empty: Plumo.ini in the working directory
  EntryFilter filter;      // --tag, --no-tag, --max-lines: they narrow the rule's
  MessageContext message;  // --to, --from, --kind, which the rules are matched against
  // false: only the rule is chosen; nothing is drawn and the round stays as it is.
  bool draw = true;
};

// The signature --print writes: the header and one entry chosen by the store's first
// matching rule, narrowed by `request.filter`, with Rev applied, as a signature file of
// that entry holds it but for its line ends, which are this system's. nullopt text for a
// `none` rule. Notes of a relaxed filter go to standard error. Writes no file; the store
// is read through once, and the entry reached again by its offset.
struct PrintedSignature {
  std::optional<std::string> text;
  int rule = 0;  // the number of the rule that matched, from 1; 0 when none did
};
std::optional<RunFailure> BuildSignature(Platform& platform, const PrintRequest& request,
                                         PrintedSignature* printed);

// plumo --print: writes BuildSignature's text to standard output. A failure goes to
// standard error, never in a dialog. Returns the exit code: 0, or 1 after a failure.
int RunPrint(Platform& platform, const PrintRequest& request);

}  // namespace plumo

#endif  // PLUMO_ROTATOR_PRINT_RUN_H_
