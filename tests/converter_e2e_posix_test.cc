// End-to-end cases of the converter that only POSIX systems can set up.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/program_runner.h"
#include "tests/scratch_directory.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

class ConverterPosixEndToEnd : public ::testing::Test {
 protected:
  ProgramRun Run() { return RunProgram(PLUMO1_2_EXE, UserRunIn(dir.path().string())); }
  ScratchDirectory dir;
};

TEST_F(ConverterPosixEndToEnd, NewStoreKeepsTheOldOnesModeAndOwner) {
  // 0200: a store its owner cannot read still gets its Sigs, and keeps its mode.
  const bool root = geteuid() == 0;
  for (mode_t mode : {0640, 0200}) {
    SCOPED_TRACE(mode);
    dir.Write("Plumo.ini", "old");
    dir.Write("Plumo.dat", Lines({"[Body]", "a", ";", "b", ";"}));
    ASSERT_EQ(chmod((dir / "Plumo.ini").c_str(), mode), 0);
    if (root) {
      ASSERT_EQ(chown((dir / "Plumo.ini").c_str(), 1234, 5678), 0);
    }
    ProgramRun run = Run();
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    struct stat info;
    ASSERT_EQ(stat((dir / "Plumo.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    if (root) {
      EXPECT_EQ(info.st_uid, 1234u);
      EXPECT_EQ(info.st_gid, 5678u);
    }
    chmod((dir / "Plumo.ini").c_str(), 0600);
    EXPECT_NE(dir.Read("Plumo.ini").find("\r\nSigs=2\r\n"), std::string::npos)
        << dir.Read("Plumo.ini");
  }
}

// The backup is the replaced store itself under a second name: its bytes, mode and
// owner. A link planted in its place is removed, never written through.
TEST_F(ConverterPosixEndToEnd, TheReplacedStoreIsKeptWithoutFollowingALink) {
  dir.Write("Plumo.dat", Lines({"[Body]", "a", ";", "b", ";"}));
  dir.Write("Plumo.ini", "629 entries");
  ASSERT_EQ(chmod((dir / "Plumo.ini").c_str(), 0600), 0);
  dir.Write("victim", "another user's file");
  fs::create_symlink(dir / "victim", dir / "Plumo.ini.bak");
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(dir.Read("victim"), "another user's file");
  EXPECT_FALSE(fs::is_symlink(dir / "Plumo.ini.bak"));
  EXPECT_EQ(dir.Read("Plumo.ini.bak"), "629 entries");
  struct stat info;
  ASSERT_EQ(stat((dir / "Plumo.ini.bak").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_NE(run.standard_error.find("kept as Plumo.ini.bak"), std::string::npos)
      << run.standard_error;
}

// Where the backup cannot be made, the store is not replaced.
TEST_F(ConverterPosixEndToEnd, NoBackupNoConversion) {
  dir.Write("Plumo.dat", Lines({"[Body]", "a", ";", "b", ";"}));
  dir.Write("Plumo.ini", "629 entries");
  fs::create_directory(dir / "Plumo.ini.bak");
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.standard_error.find("Could not keep a copy of Plumo.ini as Plumo.ini.bak!"),
            std::string::npos)
      << run.standard_error;
  EXPECT_EQ(dir.Read("Plumo.ini"), "629 entries");
  EXPECT_TRUE(fs::is_directory(dir / "Plumo.ini.bak"));
}

TEST_F(ConverterPosixEndToEnd, FifosAreNoFilesToReadOrWriteInto) {
  // A FIFO named Plumo.dat reads as missing, at once; one named Plumo.ini is no store to
  // replace, and is left as it is.
  ASSERT_EQ(mkfifo((dir / "Plumo.dat").c_str(), 0600), 0);
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(
      run.standard_error.ends_with("\nPlumo.dat was not found!\nPlumo.ini was left unchanged.\n"))
      << run.standard_error;
  fs::remove(dir / "Plumo.dat");
  dir.Write("Plumo.dat", Lines({"[Body]", "a", ";"}));
  ASSERT_EQ(mkfifo((dir / "Plumo.ini").c_str(), 0600), 0);
  run = Run();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.standard_error.ends_with(
      "\nAn I/O error occured.  Error#: 5\nPlumo.ini was left unchanged.\n"))
      << run.standard_error;
  EXPECT_TRUE(fs::is_fifo(dir / "Plumo.ini"));
}

// A loop of links is refused too, and never replaced by a file.
TEST_F(ConverterPosixEndToEnd, ALoopOfLinksIsNoStore) {
  dir.Write("Plumo.dat", Lines({"[Body]", "a", ";"}));
  fs::create_symlink("Plumo.ini", dir / "Plumo.ini");
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(fs::is_symlink(dir / "Plumo.ini"));
}

}  // namespace
}  // namespace plumo
