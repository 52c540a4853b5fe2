/*
 * Runs the editor on the system's platform and console and returns its result as the exit status.
 */
#include "editor/editor_run.h"
#include "platform/console.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::unique_ptr<plumo::Platform> platform = plumo::MakeSystemPlatform();
  std::unique_ptr<plumo::Console> console = plumo::MakeSystemConsole();
  // Skips the program name; with argc 0 the range is empty.
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return plumo::RunEditor(arguments, *platform, *console);
}
