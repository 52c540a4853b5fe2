// The built plumo, run in a scratch directory with real files, as a user runs it.

#include <gtest/gtest.h>

#include <functional>

#include "rotator/failure.h"
#include "rotator/usage.h"
#include "tests/rotator_e2e_fixture.h"

namespace plumo {
namespace {

TEST_F(RotatorEndToEnd, RotatesBothSignatureFilesAndStartsTheMailClient) {
  dir.Write("sig.txt", std::string(5000, 'o'));
  WriteStore(Lines({"SigFile=sig.txt", "Sig2File=" + (dir / "second.txt")}));
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.standard_output, "");
  EXPECT_TRUE(IsSignature(dir.Read("sig.txt"))) << dir.Read("sig.txt");
  EXPECT_TRUE(IsSignature(dir.Read("second.txt")));
  ASSERT_TRUE(ClientStarted());
  std::string log = dir.Read("mail-client.log");
  EXPECT_TRUE(log.starts_with("argc=1\n")) << log;
  EXPECT_NE(log.find("stdin=empty"), std::string::npos);
  EXPECT_FALSE(dir.Exists("Plumo.tmp"));
}

TEST_F(RotatorEndToEnd, EveryEntryIsReachable) {
  WriteStore(Lines({"SigFile=sig.txt", "Sig2File=sig.txt"}));
  std::set<std::string> seen;
  for (int run = 0; run < 200 && seen.size() < kEntries.size(); ++run) {
    ASSERT_EQ(Run().exit_code, 0);
    std::string signature = dir.Read("sig.txt");
    ASSERT_TRUE(IsSignature(signature)) << signature;
    seen.insert(signature);
  }
  EXPECT_EQ(seen.size(), kEntries.size());
}

TEST_F(RotatorEndToEnd, SecondPassGoesToStandardOutputWhenNotNamed) {
  WriteStore(Lines({"SigFile=sig.txt"}));
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(IsSignature(run.standard_output)) << run.standard_output;
  EXPECT_TRUE(ClientStarted());
}

TEST_F(RotatorEndToEnd, ClosedStandardOutputNeverReachesTheStore) {
  WriteStore(Lines({"SigFile=sig.txt"}));
  std::string store = dir.Read("Plumo.ini");
  ProgramRun run = Run(/*close_standard_output=*/true);
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(dir.Read("Plumo.ini"), store);
  EXPECT_TRUE(ClientStarted());
}

TEST_F(RotatorEndToEnd, RevPutsTheEntryFirstAndLeavesTheTemporaryFile) {
  WriteStore(Lines({"SigFile=sig.txt", "Rev=1"}));
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0);
  std::string signature = dir.Read("sig.txt");
  EXPECT_TRUE(signature.ends_with(kHeader));
  EXPECT_TRUE(kEntries.count(signature.substr(0, signature.size() - kHeader.size()))) << signature;
  EXPECT_EQ(dir.Read("Plumo.tmp"), kHeader);
  EXPECT_TRUE(run.standard_output.ends_with(kHeader));
}

TEST_F(RotatorEndToEnd, HelpAndVersionAnswerAndTouchNothing) {
  dir.Write("sig.txt", "old signature");
  WriteStore(Lines({"SigFile=sig.txt", "Sig2File=second.txt", "Rev=1"}));
  const std::string store = dir.Read("Plumo.ini");
  const ProgramTexts texts = RotatorTexts();
  struct Case {
    std::vector<std::string> arguments;
    bool close_standard_output;
    std::string text;  // on standard output; with it closed, shown as a message
  } cases[] = {
      {{"--help"}, false, texts.help},       {{"-h"}, false, texts.help},
      {{"--version"}, false, texts.version}, {{"%U", "--version", "--help"}, false, texts.version},
      {{"--help"}, true, texts.help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back() + (c.close_standard_output ? ", output closed" : ""));
    ProgramRun run = RunWith(c.arguments, c.close_standard_output);
    EXPECT_EQ(run.exit_code, 0);
    if (c.close_standard_output) {
      EXPECT_EQ(run.standard_error, RotatorCaption() + "\n" + c.text);
    } else {
      EXPECT_EQ(run.standard_output, c.text);
      EXPECT_EQ(run.standard_error, "");
    }
    EXPECT_EQ(dir.Read("Plumo.ini"), store);
    EXPECT_EQ(dir.Read("sig.txt"), "old signature");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
    EXPECT_TRUE(ClientNeverStarted());
  }
}

TEST_F(RotatorEndToEnd, OtherArgumentsAreIgnored) {
  WriteStore(Lines({"SigFile=sig.txt", "Sig2File=sig.txt"}));
  ProgramRun run = RunWith({"%U", "--verbose", "-v", "/?", "--help=all"});
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(run.standard_output, "");
  EXPECT_TRUE(IsSignature(dir.Read("sig.txt")));
  ASSERT_TRUE(ClientStarted());
  EXPECT_TRUE(dir.Read("mail-client.log").starts_with("argc=1\n"));
}

TEST_F(RotatorEndToEnd, LfStoreGivesLfSignaturesEverywhere) {
  dir.Write("Plumo.ini", LfLines({"[Files]", "MailClient=" + NativePath(RECORDING_CLIENT_EXE),
                                  "SigFile=sig.txt", "Sigs=2", "Rev=1", "[Header]", "-- ", "Ada",
                                  ";", "[Body]", ";", "one", ";", "two", "lines", ";"}));
  const std::set<std::string> signatures = {LfLines({"one", "-- ", "Ada"}),
                                            LfLines({"two", "lines", "-- ", "Ada"})};
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(signatures.count(dir.Read("sig.txt"))) << dir.Read("sig.txt");
  EXPECT_TRUE(signatures.count(run.standard_output)) << run.standard_output;
  EXPECT_EQ(dir.Read("Plumo.tmp"), LfLines({"-- ", "Ada"}));
  EXPECT_TRUE(ClientStarted());
}

TEST_F(RotatorEndToEnd, ByteOrderMarkHidesNoKey) {
  dir.Write("Plumo.ini", "\xEF\xBB\xBF[Files]\r\nMailClient=" + NativePath(RECORDING_CLIENT_EXE) +
                             "\r\nSigFile=sig.txt\r\n" + kHeaderAndBody);
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(IsSignature(dir.Read("sig.txt")));
  EXPECT_TRUE(ClientStarted());
}

TEST_F(RotatorEndToEnd, FailuresShowTheirMessageAndStartNothing) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string message;
  };
  const Case cases[] = {
      {"missing store", [] {}, kStoreMissing},
      {"store that is a directory", [this] { fs::create_directory(dir / "Plumo.ini"); },
       kStoreMissing},
      {"signature file in a missing directory",
       [this] { WriteStore(Lines({"SigFile=no/such/dir/sig.txt"})); }, kWriteFailure},
      {"signature file that is a directory",
       [this] {
         fs::create_directory(dir / "sig.txt");
         WriteStore(Lines({"SigFile=sig.txt"}));
       },
       IoError(5)},
      {"mail client that cannot start",
       [this] {
         dir.Write("Plumo.ini", "[Files]\r\nMailClient=" + (dir / "no-such-client") +
                                    "\r\nSigFile=sig.txt\r\n" + kHeaderAndBody);
       },
       "Could not start the mail client!\nSee Plumo Help!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    c.arrange();
    ExpectFailure(Run(), c.message);
  }
  // Only a mail client that fails to start comes after the signature files are written.
  EXPECT_TRUE(IsSignature(dir.Read("sig.txt")));
}

TEST_F(RotatorEndToEnd, MissingStoreTouchesNothing) {
  ExpectFailure(Run(), kStoreMissing);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(RotatorEndToEnd, BrokenStoresNeverHang) {
  const std::string big_line(8 << 20, 'x');
  struct Case {
    const char* name;
    std::string rest;
    bool succeeds;
  } cases[] = {
      {"no body", Lines({"[Header]", "h", ";"}), false},
      {"LF lines after CR LF ones", "[Header]\nh\n;\n[Body]\n;\ne\n;\n", false},
      {"header never closed", Lines({"[Header]", "h", "[Body]", "e"}), false},
      {"long line without end", "[Header]\r\n" + big_line, false},
      {"NUL bytes", std::string(100000, '\0'), false},
      {"end of text first", "\x1A" + kHeaderAndBody, false},
      {"no separator in body", Lines({"[Body]", "e"}), true},
      {"Sigs too large", Lines({"Sigs=30000", "[Body]", ";", "e", ";"}), true},
      {"Sigs negative", Lines({"Sigs=-7", "[Body]", ";", "e", ";"}), true},
      {"long line in body", Lines({"[Body]", ";"}) + big_line + "\r\n;\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "mail-client.log");
    WriteStore(Lines({"SigFile=sig.txt", "Sig2File=sig.txt"}), c.rest);
    ProgramRun run = Run();
    EXPECT_EQ(run.exit_code, c.succeeds ? 0 : 1) << run.standard_error;
    if (c.succeeds) {
      EXPECT_TRUE(ClientStarted());
    } else {
      EXPECT_TRUE(ClientNeverStarted());
    }
  }
}

}  // namespace
}  // namespace plumo
