#ifndef PLUMO_EDITOR_COMMAND_HELP_H_
#define PLUMO_EDITOR_COMMAND_HELP_H_

#include <string>

namespace CLI {
class App;
}

namespace plumo {

// Lays out plumo-edit's --help texts: a usage line that names the program, its
// options and the command's arguments, as the manual page does; each argument by its
// name alone; and the manual named at the end of the program's help. To be called on
// the program's App before any command is added, so that the commands take it over.
void UseCommandHelp(CLI::App& program);

// The usage line of `app`, the program or one of its commands, as its --help begins:
// "Usage: plumo-edit [--store FILE] show N", without a line end.
std::string UsageLine(const CLI::App& app);

}  // namespace plumo

#endif  // PLUMO_EDITOR_COMMAND_HELP_H_
