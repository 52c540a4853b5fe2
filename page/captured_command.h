#ifndef PLUMO_PAGE_CAPTURED_COMMAND_H_
#define PLUMO_PAGE_CAPTURED_COMMAND_H_

#include <optional>
#include <string>

#include "edits/commands.h"
#include "edits/edit_request.h"
#include "platform/console.h"
#include "platform/platform.h"

namespace plumo {

// What a command is given where no console is there (the page server): its standard
// input, whether that counts as a terminal, the store it is to change, if any, and what
// the user knows the input as (CommandContext::typed_input).
struct CapturedInput {
  std::string standard_input;
  bool terminal = false;
  std::optional<FileIdentity> expected_identity;
  std::optional<std::string> typed_as;
};

// What it did: its failure, and what it printed on standard output and error.
struct CommandOutcome {
  std::optional<EditFailure> failure;
  std::string output;
  std::string notes;
};

// Runs the command `run` as the command line runs it, on the store at `store`, with the
// real files and locks but with standard input, output and error in memory.
CommandOutcome RunCaptured(Platform& platform, Console& console, const std::string& store,
                           Command run, const EditRequest& request, const CapturedInput& input);

}  // namespace plumo

#endif  // PLUMO_PAGE_CAPTURED_COMMAND_H_
