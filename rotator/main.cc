#include "platform/platform.h"
#include "rotator/rotator_run.h"

int main() {
  std::unique_ptr<plumo::Platform> platform = plumo::MakeSystemPlatform();
  return plumo::RunRotator(*platform);
}
