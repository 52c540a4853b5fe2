#include <memory>

#include "host/host_run.h"
#include "platform/platform.h"

// Thunderbird starts the host with the manifest's path and the add-on's ID, or on
// Windows a window handle too; none of them changes what it answers.
int main() {
  std::unique_ptr<plumo::Platform> platform = plumo::MakeSystemPlatform();
  std::unique_ptr<plumo::File> input = plumo::BorrowStandardInput();
  std::unique_ptr<plumo::File> output = platform->StandardOutput();
  return plumo::RunHost(*platform, *input, *output);
}
