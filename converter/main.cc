#include "converter/converter_run.h"
#include "platform/platform.h"

int main() {
  std::unique_ptr<plumo::Platform> platform = plumo::MakeSystemPlatform();
  return plumo::RunConverter(*platform);
}
