// glibc detected the processor's features before main: asking it costs no cpuid of our
// own, where libgcc's __builtin_cpu_supports would detect them all a second time.

#include <sys/platform/x86.h>

#include "platform/processor_features.h"

namespace plumo {

bool ProcessorRunsAvx2() { return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(POPCNT); }

}  // namespace plumo
