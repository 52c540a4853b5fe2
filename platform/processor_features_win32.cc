// The C runtime on Windows keeps no record of the processor's features: libgcc asks the
// processor.

#include "platform/processor_features.h"

namespace plumo {

bool ProcessorRunsAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

}  // namespace plumo
