#ifndef PLUMO_EDITS_COMMANDS_H_
#define PLUMO_EDITS_COMMANDS_H_

#include <memory>
#include <optional>
#include <string>

#include "edits/edit_request.h"
#include "edits/messages.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/replacing_file.h"

namespace plumo {

// What a command works with: the system, the console, the store's path, and standard
// output.
class CommandContext {
 public:
  CommandContext(Platform& platform, Console& console, std::string store)
      : platform(platform), console(console), store(std::move(store)) {}

  // Standard output, buffered, opened when first used.
  BufferedOutput& output();
  // Writes out what was printed; returns the failure to show when that failed.
  std::optional<EditFailure> FinishOutput();

  Platform& platform;
  Console& console;
  const std::string store;
  // Where set, a change is made only to the store as it was then: one that another
  // program changed since is left as it is.
  std::optional<FileIdentity> expected_identity;
  // Where set, what standard input holds as the user knows it ("The entry's text"): the
  // page's typed text, which its messages name so, without the program's name.
  std::optional<std::string> typed_input;

 private:
  std::unique_ptr<ReplacingFile> output_;
};

// plumo-edit's commands. Each that reads or changes the store opens it once and hands
// the open store down; each returns nullopt when done, or what to show.
using Command = std::optional<EditFailure> (*)(CommandContext&, const EditRequest&);

namespace command {
std::optional<EditFailure> Init(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> List(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> Show(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> Add(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> Replace(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> Remove(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> Edit(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> Tag(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> Untag(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> Header(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> Get(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> Set(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> Import(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> Export(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> Check(CommandContext& context, const EditRequest& request);
// Prints the [Rules] section, or with `new_rules` replaces it after judging every line.
std::optional<EditFailure> Rules(CommandContext& context, const EditRequest& request);
std::optional<EditFailure> Preview(CommandContext& context, const EditRequest& request);
// Serves the store's page to the browser until no page is open any more.
std::optional<EditFailure> Gui(CommandContext& context, const EditRequest& request);
}  // namespace command

}  // namespace plumo

#endif  // PLUMO_EDITS_COMMANDS_H_
