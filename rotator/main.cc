#include "command_line/command_line.h"
#include "platform/platform.h"
#include "rotator/rotator_run.h"
#include "rotator/usage.h"

int main(int argc, char** argv) {
  std::unique_ptr<plumo::Platform> platform = plumo::MakeSystemPlatform();
  plumo::Request request = plumo::ReadRequest(argc, argv);
  if (request != plumo::Request::kRun) {
    return plumo::AnswerRequest(*platform, request, plumo::RotatorTexts());
  }
  return plumo::RunRotator(*platform);
}
