// The gui command, where plumo-edit is built without Boost or nlohmann-json.

#include "edits/commands.h"

namespace plumo::command {

std::optional<EditFailure> Gui(CommandContext&, const EditRequest&) {
  return message::GuiNotBuilt();
}

}  // namespace plumo::command
