/*
 * Turns the command line into one action of plumo and makes that action's result the exit code.
 * The arguments are read as either a UsageError, answered first, or a RotatorArguments, whose mode
 * picks the branch. Each branch works on the same platform, which main owns until it returns.
 */
#include <variant>

#include "command_line/command_line.h"
#include "platform/platform.h"
#include "rotator/print_run.h"
#include "rotator/rotator_options.h"
#include "rotator/rotator_run.h"
#include "rotator/usage.h"

int main(int argc, char** argv) {
  using Mode = plumo::RotatorArguments::Mode;
  std::unique_ptr<plumo::Platform> platform = plumo::MakeSystemPlatform();
  const auto read = plumo::ReadRotatorArguments(argc, argv);
  // The std::get below would throw on a UsageError, so this return has to come before it.
  if (const auto* error = std::get_if<plumo::UsageError>(&read)) {
    return plumo::AnswerUsageError(*platform, plumo::RotatorTexts(), "plumo", error->text);
  }
  const plumo::RotatorArguments& arguments = std::get<plumo::RotatorArguments>(read);
  switch (arguments.mode) {
    case Mode::kHelp:
      return plumo::AnswerRequest(*platform, plumo::Request::kHelp, plumo::RotatorTexts());
    case Mode::kVersion:
      return plumo::AnswerRequest(*platform, plumo::Request::kVersion, plumo::RotatorTexts());
    case Mode::kWatch:
      return plumo::RunWatcher(*platform, arguments.watch);
    case Mode::kPrint:
      return plumo::RunPrint(*platform, {arguments.store, arguments.filter, arguments.message});
    case Mode::kRun:
      break;
  }
  return plumo::RunRotator(*platform, {arguments.store, arguments.filter});
}
