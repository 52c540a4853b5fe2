#include "command_line/command_line.h"
#include "platform/platform.h"
#include "rotator/messages.h"
#include "rotator/rotator_run.h"
#include "rotator/usage.h"
#include "rotator/watch_arguments.h"

int main(int argc, char** argv) {
  std::unique_ptr<plumo::Platform> platform = plumo::MakeSystemPlatform();
  plumo::Request request = plumo::ReadRequest(argc, argv);
  if (request != plumo::Request::kRun) {
    return plumo::AnswerRequest(*platform, request, plumo::RotatorTexts());
  }
  if (std::optional<plumo::WatchArguments> watch = plumo::ReadWatchArguments(argc, argv)) {
    if (!watch->valid) {
      platform->ShowMessage(plumo::RotatorCaption(), plumo::BadIntervalText(),
                            plumo::MessageStyle::kWarning);
      return 1;
    }
    return plumo::RunWatcher(*platform, watch->options);
  }
  return plumo::RunRotator(*platform);
}
