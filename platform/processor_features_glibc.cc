// glibc detected the processor's features before main: asking it costs no cpuid of our
// own, where libgcc's __builtin_cpu_supports would detect them all a second time.

// The header's functions return _Bool, which g++ takes in C++ and clang++ does not.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool

#include "platform/processor_features.h"

namespace plumo {

bool ProcessorRunsAvx2() { return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(POPCNT); }

}  // namespace plumo
