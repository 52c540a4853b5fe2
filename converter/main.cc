/*
 * Answers a request for information without touching any store; only Request::kRun reaches
 * RunConverter, whose result becomes the exit status.
 */
#include "command_line/command_line.h"
#include "converter/converter_run.h"
#include "converter/usage.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::unique_ptr<plumo::Platform> platform = plumo::MakeSystemPlatform();
  plumo::Request request = plumo::ReadRequest(argc, argv);
  if (request != plumo::Request::kRun) {
    return plumo::AnswerRequest(*platform, request, plumo::ConverterTexts());
  }
  return plumo::RunConverter(*platform);
}
