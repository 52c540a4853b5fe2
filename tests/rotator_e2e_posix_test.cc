// End-to-end cases that only POSIX systems can set up.

#include <sys/stat.h>
#include <unistd.h>

#include "tests/rotator_e2e_fixture.h"
#include "tests/unwritable_directory.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

// /dev/full can be opened, but each write to it fails for lack of space.
TEST_F(RotatorEndToEnd, FullDiskIsReportedForEitherFile) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  WriteStore(Lines({"SigFile=/dev/full", "Sig2File=sig2.txt"}));
  ExpectFailure(Run(), IoError(101));
  WriteStore(Lines({"SigFile=sig.txt", "Sig2File=/dev/full"}));
  ExpectFailure(Run(), IoError(101));
  // The first file was written before the second failed, and it keeps its complete signature.
  EXPECT_TRUE(IsSignature(dir.Read("sig.txt")));
}

TEST_F(RotatorEndToEnd, ReplacedSignatureFileKeepsItsModeAndOwner) {
  dir.Write("sig.txt", "old");
  ASSERT_EQ(chmod((dir / "sig.txt").c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  // Only root may give a file to another owner, so the owner is checked in that case alone.
  if (root) {
    ASSERT_EQ(chown((dir / "sig.txt").c_str(), 1234, 5678), 0);
  }
  // Both keys name one file, so mode and owner must survive two writes in a single run.
  WriteStore(Lines({"SigFile=sig.txt", "Sig2File=sig.txt"}));
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(IsSignature(dir.Read("sig.txt")));
  struct stat info;
  ASSERT_EQ(stat((dir / "sig.txt").c_str(), &info), 0);
  // The mask removes the file type: 0100640 becomes 0640.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
  }
}

TEST_F(RotatorEndToEnd, WriteProtectedSignatureFileIsLeftAlone) {
  // No write permission bit at all: refused even by root, whom access rights let pass.
  dir.Write("sig.txt", "kept");
  ASSERT_EQ(chmod((dir / "sig.txt").c_str(), 0444), 0);
  WriteStore(Lines({"SigFile=sig.txt"}));
  ExpectFailure(Run(), IoError(5));
  EXPECT_EQ(dir.Read("sig.txt"), "kept");
  EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
}

TEST_F(RotatorEndToEnd, WhatIsNoRegularFileIsWrittenInPlace) {
  // /dev/null takes the first signature, /dev/stdout (through /proc) the second.
  WriteStore(Lines({"SigFile=/dev/null", "Sig2File=/dev/stdout"}));
  // RunProgram ties standard output to a file, so what goes to /dev/stdout comes back in
  // `run.standard_output`.
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(IsSignature(run.standard_output)) << run.standard_output;
  // Replacing the device by renaming a new file over it would have left a regular file here.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(LeftBehind("/dev"), std::vector<std::string>{});
}

TEST_F(RotatorEndToEnd, SignatureFileInADirectoryThatTakesNoNewFilesIsWrittenInPlace) {
  fs::create_directory(dir / "locked");
  // Longer than any signature here, so old bytes left after a write in place would make
  // IsSignature fail.
  dir.Write("locked/sig.txt", std::string(5000, 'o'));
  WriteStore(Lines({"SigFile=locked/sig.txt", "Sig2File=locked/sig.txt"}));
  // Comes after the setup, which still has to create files in the directory.
  UnwritableDirectory lock(dir / "locked");
  if (!lock.active()) GTEST_SKIP() << "this file system cannot make a directory unwritable";
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(IsSignature(dir.Read("locked/sig.txt"))) << dir.Read("locked/sig.txt");
}

}  // namespace
}  // namespace plumo
