#include "platform/processor_features.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

TEST(ProcessorFeaturesTest, AgreesWithTheProcessorsOwnAnswer) {
  // libgcc asks the processor itself; the answer glibc kept must be the same.
  __builtin_cpu_init();
  EXPECT_EQ(ProcessorRunsAvx2(),
            __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"));
}

}  // namespace
}  // namespace plumo
