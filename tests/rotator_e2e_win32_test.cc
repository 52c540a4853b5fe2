// End-to-end cases that only Windows can set up.

#include <windows.h>

#include "tests/rotator_e2e_fixture.h"
#include "tests/windows_association.h"
#include "tests/windows_read_only.h"

namespace plumo {
namespace {

TEST_F(RotatorEndToEnd, HiddenStoreIsMissing) {
  WriteStore(Lines({"SigFile=sig.txt"}));
  SetFileAttributesA((dir / "Plumo.ini").c_str(), FILE_ATTRIBUTE_HIDDEN);
  ExpectFailure(Run(), kStoreMissing);
  EXPECT_FALSE(dir.Exists("sig.txt"));
}

TEST_F(RotatorEndToEnd, ReadOnlySignatureFile) {
  dir.Write("sig.txt", "kept");
  SetFileAttributesA((dir / "sig.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  if (!ReadOnlyIsEnforced(dir / "sig.txt")) GTEST_SKIP() << kReadOnlyNotEnforced;
  WriteStore(Lines({"SigFile=sig.txt"}));
  ExpectFailure(Run(), IoError(5));
  SetFileAttributesA((dir / "sig.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(dir.Read("sig.txt"), "kept");
}

TEST_F(RotatorEndToEnd, DocumentStartsItsAssociatedProgram) {
  WindowsAssociation association(".plumodoc", NativePath(RECORDING_CLIENT_EXE));
  dir.Write("inbox.plumodoc", "a document");
  dir.Write("Plumo.ini", "[Files]\r\nMailClient=inbox.plumodoc\r\nSigFile=sig.txt\r\n" +
                             kHeaderAndBody);
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  ASSERT_TRUE(ClientStarted());
  EXPECT_NE(dir.Read("mail-client.log").find("inbox.plumodoc"), std::string::npos);
}

}  // namespace
}  // namespace plumo
