#ifndef PLUMO_PLATFORM_PROCESSOR_FEATURES_H_
#define PLUMO_PLATFORM_PROCESSOR_FEATURES_H_

namespace plumo {

// True when this x86-64 processor, and the system on it, run AVX2 and POPCNT
// instructions.
bool ProcessorRunsAvx2();

}  // namespace plumo

#endif  // PLUMO_PLATFORM_PROCESSOR_FEATURES_H_
