// End-to-end cases that only POSIX systems can set up.

#include "tests/rotator_e2e_fixture.h"

namespace plumo {
namespace {

TEST_F(RotatorEndToEnd, FullDiskIsReportedForEitherFile) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  WriteStore(Lines({"SigFile=/dev/full", "Sig2File=sig2.txt"}));
  ExpectFailure(Run(), IoError(101));
  WriteStore(Lines({"SigFile=sig.txt", "Sig2File=/dev/full"}));
  ExpectFailure(Run(), IoError(101));
  EXPECT_TRUE(IsSignature(dir.Read("sig.txt")));
}

}  // namespace
}  // namespace plumo
