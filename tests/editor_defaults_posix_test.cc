// The store that plumo-edit init makes on Linux when told nothing else.

#include <gtest/gtest.h>

#include "tests/editor_e2e_fixture.h"

namespace plumo {
namespace {

TEST_F(EditorEndToEnd, InitMakesAnLfStoreWithoutASecondSignatureOnLinux) {
  const std::string tail = "Sigs=0\nRev=0\n\n[Header]\n;\n\n[Body]\n;\n";
  struct Case {
    std::vector<std::string> options;
    std::string store;
  } cases[] = {
      {{}, "[Files]\nMailClient=\nSigFile=\nSig2File=/dev/null\n" + tail},
      {{"--lf"}, "[Files]\nMailClient=\nSigFile=\nSig2File=/dev/null\n" + tail},
      {{"--sig2-file", ""}, "[Files]\nMailClient=\nSigFile=\nSig2File=\n" + tail},
      // For Windows: its line ends, and standard output, which every system has.
      {{"--crlf"},
       Lines({"[Files]", "MailClient=", "SigFile=", "Sig2File=", "Sigs=0", "Rev=0", "", "[Header]",
              ";", "", "[Body]", ";"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    std::filesystem::remove(dir / "Plumo.ini");
    std::vector<std::string> arguments = {"init"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ProgramRun run = Edit(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(dir.Read("Plumo.ini"), c.store);
  }
  EXPECT_EQ(Edit({"init", "--lf", "--crlf"}).exit_code, 2);
}

// plumo on that store writes LF signatures and prints no second one at the terminal.
TEST_F(EditorEndToEnd, PlumoOnTheDefaultStorePrintsNothing) {
  ASSERT_EQ(
      Edit({"init", "--mail-client", NativePath(RECORDING_CLIENT_EXE), "--sig-file", "sig.txt"})
          .exit_code,
      0);
  ASSERT_EQ(Edit({"add"}, "one\n").exit_code, 0);
  ProgramRun rotation = Rotate();
  EXPECT_EQ(rotation.exit_code, 0) << rotation.standard_error;
  EXPECT_EQ(rotation.standard_output, "");
  EXPECT_EQ(dir.Read("sig.txt"), "one\n");
}

// A store in a folder that does not exist: the fix is to create the folder.
TEST_F(EditorEndToEnd, InitInAMissingFolderSaysToCreateIt) {
  const std::string store = dir / "nope/Plumo.ini";
  ProgramRun run = Edit({"--store", store, "init"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.standard_error, "plumo-edit: cannot make " + store + ": the folder " +
                                    (dir / "nope") + " does not exist.\nCreate it (mkdir -p " +
                                    (dir / "nope") + "), then run 'plumo-edit init' again.\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "nope"));
}

}  // namespace
}  // namespace plumo
