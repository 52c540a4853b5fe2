// End-to-end cases that only Windows can set up.

#include <windows.h>

#include "tests/rotator_e2e_fixture.h"
#include "tests/windows_association.h"

namespace plumo {
namespace {

// Sets up states of a file that need Windows calls or names, such as attributes, a device, an open
// handle and an associated document type, then runs plumo and checks files and messages as the
// portable tests do. Each state must be in place before Run and, for the handle and the
// association, last until it returns.
TEST_F(RotatorEndToEnd, HiddenStoreIsMissing) {
  WriteStore(Lines({"SigFile=sig.txt"}));
  SetFileAttributesA((dir / "Plumo.ini").c_str(), FILE_ATTRIBUTE_HIDDEN);
  ExpectFailure(Run(), kStoreMissing);
  EXPECT_FALSE(dir.Exists("sig.txt"));
}

TEST_F(RotatorEndToEnd, ReadOnlySignatureFile) {
  // Refused by plumo itself, even where the system would write through the attribute.
  dir.Write("sig.txt", "kept");
  SetFileAttributesA((dir / "sig.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteStore(Lines({"SigFile=sig.txt"}));
  ExpectFailure(Run(), IoError(5));
  SetFileAttributesA((dir / "sig.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(dir.Read("sig.txt"), "kept");
}

TEST_F(RotatorEndToEnd, DeviceIsWrittenInPlace) {
  // NUL names a device, so no new file can take its place; the signature must be written to it
  // directly.
  WriteStore(Lines({"SigFile=NUL", "Sig2File=second.txt"}));
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(IsSignature(dir.Read("second.txt")));
  EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
}

TEST_F(RotatorEndToEnd, SignatureFileHeldOpenByAnotherProgramIsWrittenInPlace) {
  // A mail client may keep its signature file open, letting others write it but not
  // replace it.
  dir.Write("sig.txt", "old");
  // FILE_SHARE_DELETE is left out of the sharing mode, so while the handle is open others can
  // write the file but not rename over it or delete it.
  HANDLE held =
      CreateFileA((dir / "sig.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  WriteStore(Lines({"SigFile=sig.txt", "Sig2File=sig.txt"}));
  ProgramRun run = Run();
  // Closed after the run, so that the file is held throughout it.
  CloseHandle(held);
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(IsSignature(dir.Read("sig.txt"))) << dir.Read("sig.txt");
  EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
}

TEST_F(RotatorEndToEnd, DocumentStartsItsAssociatedProgram) {
  // A local object, so the association is in place for the whole run.
  WindowsAssociation association(".plumodoc", NativePath(RECORDING_CLIENT_EXE));
  dir.Write("inbox.plumodoc", "a document");
  dir.Write("Plumo.ini",
            "[Files]\r\nMailClient=inbox.plumodoc\r\nSigFile=sig.txt\r\n" + kHeaderAndBody);
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  ASSERT_TRUE(ClientStarted());
  EXPECT_NE(dir.Read("mail-client.log").find("inbox.plumodoc"), std::string::npos);
}

}  // namespace
}  // namespace plumo
