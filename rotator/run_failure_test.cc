/*
 * Checks how RunFailureOfPass turns three kinds of pass failure into the run's own.
 */
#include "rotator/run_failure.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

TEST(RunFailureOfPass, KeepsTheCodeAndNamesOnlyTheFileThatCouldNotBeWritten) {
  // The expected value leaves path empty and operator== compares it too, so a result carrying
  // sig.txt would fail here.
  EXPECT_EQ(RunFailureOfPass({PassFailure::Kind::kIoError, 5}, "sig.txt"),
            (RunFailure{RunFailure::Kind::kIoError, 5}));
  EXPECT_EQ(RunFailureOfPass({PassFailure::Kind::kWriteFailure}, "sig.txt"),
            (RunFailure{RunFailure::Kind::kWriteFailure, 0, "sig.txt"}));
  EXPECT_EQ(RunFailureOfPass({PassFailure::Kind::kNoBody}, "sig.txt"),
            RunFailure{RunFailure::Kind::kNoBody});
}

}  // namespace
}  // namespace plumo
