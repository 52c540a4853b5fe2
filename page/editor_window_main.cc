// plumo-editor: plumo-edit gui for the Start menu, a program without a console window.
// What plumo-edit would write to the console is shown in a message box.
//
// The installer gives only the user who installs a store; any other user of the machine
// gets the same example at a first start here, so that the Start menu's entries work for
// everyone. A store named on the command line is left to plumo-edit.

#include "editor/editor_run.h"
#include "page/first_store.h"
#include "platform/console.h"
#include "platform/forwarding_console.h"
#include "platform/platform.h"
#include "platform/program_folder.h"

namespace {

// The system's console, whose standard error is kept for a message box.
class WindowConsole : public plumo::ForwardingConsole {
 public:
  explicit WindowConsole(plumo::Console& real) : ForwardingConsole(real) {}
  bool StandardInputIsTerminal() override { return false; }
  void WriteError(std::string_view text) override { errors.append(text); }

  std::string errors;
};

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<plumo::Platform> platform = plumo::MakeSystemPlatform();
  std::unique_ptr<plumo::Console> system_console = plumo::MakeSystemConsole();
  WindowConsole console(*system_console);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Without a copy the page offers to create a store, as init does: nothing to report.
  if (std::optional<std::string> folder = plumo::ProgramFolder(); folder && arguments.empty()) {
    plumo::CopyExampleForFirstStart(*platform, *folder + "\\examples\\Plumo.ini");
  }
  arguments.push_back("gui");
  const int status = plumo::RunEditor(arguments, *platform, console);
  if (!console.errors.empty()) {
    std::string text;
    for (char c : console.errors) text += c == '\n' ? '\r' : c;
    while (!text.empty() && text.back() == '\r') text.pop_back();
    platform->ShowMessage("Plumo Editor", text, plumo::MessageStyle::kWarning);
  }
  return status;
}
