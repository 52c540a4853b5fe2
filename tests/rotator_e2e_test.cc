// The built plumo, run in a scratch directory with real files, as a user runs it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

#include "rotator/messages.h"
#include "rotator/usage.h"
#include "tests/rotator_e2e_fixture.h"

namespace plumo {
namespace {

// Runs the built program in a scratch directory and judges it by what a user could see: exit code,
// output streams, files left and the log of a recording mail client. A test first writes the
// store, with WriteStore or, where the [Files] section itself matters, with dir.Write; then it
// calls Run or RunWith and reads the files back. Tests with a table of cases reuse one directory,
// so their loops remove what an earlier case left wherever a stale file could satisfy a check.
// Expectations that later steps depend on are ASSERTs; the rest are EXPECTs, so that one run
// reports as much as it can.
TEST_F(RotatorEndToEnd, RotatesBothSignatureFilesAndStartsTheMailClient) {
  // Longer than the new signature: a write that did not cut the old file would leave a tail of 'o'
  // behind it.
  dir.Write("sig.txt", std::string(5000, 'o'));
  // One name is relative and one absolute, so both forms are tried. Naming Sig2File is also what
  // keeps standard output empty below.
  WriteStore(Lines({"SigFile=sig.txt", "Sig2File=" + (dir / "second.txt")}));
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.standard_output, "");
  EXPECT_TRUE(IsSignature(dir.Read("sig.txt"))) << dir.Read("sig.txt");
  EXPECT_TRUE(IsSignature(dir.Read("second.txt")));
  ASSERT_TRUE(ClientStarted());
  std::string log = dir.Read("mail-client.log");
  // The one argument counted is the program's own name: the client is given nothing else.
  EXPECT_TRUE(log.starts_with("argc=1\n")) << log;
  EXPECT_NE(log.find("stdin=empty"), std::string::npos);
  // Without Rev no temporary file may remain; with Rev=1 it stays, as a later test checks.
  EXPECT_FALSE(dir.Exists("Plumo.tmp"));
}

TEST_F(RotatorEndToEnd, EveryEntryIsReachable) {
  // Both signatures go to sig.txt, so one is read back per run, and standard output stays unused.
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

// Tags on the separators and a [Rules] section that would give no signature: a plain run
// never reads them, and does what it does on the store without them.
const std::string kTaggedWithRules =
    Lines({"Sigs=3", " ", "[Rules]", "* = none", "to:*@work.example = #work", "[Header]", "-- ",
           "Ada Lovelace", ";", "", "[Body]", ";", "Grüße aus Wien", "; #home",
           "The Analytical Engine weaves", "algebraic patterns", "; #work #long",
           "That brain of mine is more than merely mortal", "; #work"});

TEST_F(RotatorEndToEnd, RulesAndTagsChangeNoPlainRun) {
  WriteStore(Lines({"SigFile=sig.txt", "Sig2File=sig.txt"}), kTaggedWithRules);
  std::set<std::string> seen;
  // The draw is random, so the loop gathers distinct signatures and stops once all are seen. The
  // store has three entries: if draws are even, one given entry is missed 200 times with a chance
  // of (2/3)^200, below 10^-35, so reaching the limit means an entry that is not drawn.
  for (int run = 0; run < 200 && seen.size() < kEntries.size(); ++run) {
    ASSERT_EQ(Run().exit_code, 0);
    std::string signature = dir.Read("sig.txt");
    ASSERT_TRUE(IsSignature(signature)) << signature;
    seen.insert(signature);
  }
  EXPECT_EQ(seen.size(), kEntries.size());

  // With one entry the draw is known: each run is byte for byte the run without them.
  struct Outcome {
    int exit_code;
    std::string output, error, first, second, client;
    // Compares all six members, so a member added to Outcome is compared without a change here.
    bool operator==(const Outcome&) const = default;
  };
  // Runs plumo on a store ending in `rest` and returns everything the run showed. It also checks
  // that the run started the client and left the store as it was, which Outcome does not record.
  auto run_on = [&](const std::string& rest) {
    for (const char* name : {"sig.txt", "second.txt", "mail-client.log"}) {
      // Outputs of the call before would otherwise pass for this run's. On the first call there is
      // nothing to remove, and remove then just returns false.
      std::filesystem::remove(dir / name);
    }
    WriteStore(Lines({"SigFile=sig.txt", "Sig2File=second.txt"}), rest);
    const std::string store = dir.Read("Plumo.ini");
    ProgramRun run = Run();
    EXPECT_TRUE(ClientStarted());
    EXPECT_EQ(dir.Read("Plumo.ini"), store);
    // The values must follow the order in which Outcome declares its members: five of them are
    // strings, so two swapped ones would still compile.
    return Outcome{run.exit_code,       run.standard_output,    run.standard_error,
                   dir.Read("sig.txt"), dir.Read("second.txt"), dir.Read("mail-client.log")};
  };
  const std::string plain = Lines(
      {"Sigs=1", " ", "[Header]", "-- ", "Ada Lovelace", ";", "", "[Body]", ";", "only", ";"});
  const Outcome today = run_on(plain);
  // Pins the plain run to a known text first; two runs that were wrong in the same way would
  // otherwise compare equal.
  EXPECT_EQ(today.first, Lines({"-- ", "Ada Lovelace", "only"}));
  const Outcome with_rules =
      run_on(Lines({"Sigs=1", " ", "[Rules]", "* = none", "[Header]", "-- ", "Ada Lovelace", ";",
                    "", "[Body]", ";", "only", "; #work #short"}));
  EXPECT_TRUE(with_rules == today) << with_rules.first << with_rules.error;
}

TEST_F(RotatorEndToEnd, SecondPassGoesToStandardOutputWhenNotNamed) {
  WriteStore(Lines({"SigFile=sig.txt"}));
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(IsSignature(run.standard_output)) << run.standard_output;
  EXPECT_TRUE(ClientStarted());
}

// On POSIX systems a newly opened file takes the lowest free descriptor. With standard output
// closed, that could be descriptor 1, and a signature printed there would land in whatever file
// got it. Sig2File is left out so that there is a signature to print, and the store is compared
// byte for byte.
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
  // What is left after the trailing header must be exactly one entry. Were the signature shorter
  // than the header, the unsigned subtraction would wrap to a huge count and substr would return
  // the whole text, so the lookup fails instead of throwing.
  EXPECT_TRUE(kEntries.count(signature.substr(0, signature.size() - kHeader.size()))) << signature;
  EXPECT_EQ(dir.Read("Plumo.tmp"), kHeader);
  EXPECT_TRUE(run.standard_output.ends_with(kHeader));
}

TEST_F(RotatorEndToEnd, HelpAndVersionAnswerAndTouchNothing) {
  dir.Write("sig.txt", "old signature");
  // Rev=1 and a second file give an ordinary run plenty to write, so a run that did more than
  // answer would show in the directory.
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
      {{"--help"}, true, texts.box_help},
  };
  // The row with %U, --version and --help shows two rules: a word that is no option is passed
  // over, and the first of two options decides. Its trace names --help, since the last argument is
  // shown.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back() + (c.close_standard_output ? ", output closed" : ""));
    ProgramRun run = RunWith(c.arguments, c.close_standard_output);
    EXPECT_EQ(run.exit_code, 0);
    if (c.close_standard_output) {
      // With nowhere to print, the answer appears on standard error as a message: the caption on a
      // line of its own, then the text, which for --help is box_help and not help.
      EXPECT_EQ(run.standard_error, RotatorCaption() + "\n" + c.text);
    } else {
      EXPECT_EQ(run.standard_output, c.text);
      EXPECT_EQ(run.standard_error, "");
    }
    EXPECT_EQ(dir.Read("Plumo.ini"), store);
    EXPECT_EQ(dir.Read("sig.txt"), "old signature");
    // Exactly the two files written above, Plumo.ini and sig.txt: no second.txt, no Plumo.tmp and
    // no client log.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
    EXPECT_TRUE(ClientNeverStarted());
  }
}

// What launchers and shortcuts pass is no option: plumo runs as without it.
TEST_F(RotatorEndToEnd, ALaunchersArgumentsAreIgnored) {
  WriteStore(Lines({"SigFile=sig.txt", "Sig2File=sig.txt"}));
  dir.Write("inbox.eml", "To: ada@example.org\r\n");
  // In the last row --frobnicate passes because it follows "--", which ends the options; the next
  // test shows an unknown option after a mere address being refused.
  const std::vector<std::vector<std::string>> cases = {
      {"mailto:ada@example.org?subject=Hello"},
      {dir / "inbox.eml"},
      {"%U", "/?", "-", "--", "--frobnicate"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments.front());
    // A log left by the case before would make ClientStarted true even if this run started
    // nothing.
    std::filesystem::remove(dir / "mail-client.log");
    ProgramRun run = RunWith(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_output, "");
    EXPECT_TRUE(IsSignature(dir.Read("sig.txt")));
    ASSERT_TRUE(ClientStarted());
    // The arguments are not handed on to the mail client either.
    EXPECT_TRUE(dir.Read("mail-client.log").starts_with("argc=1\n"));
  }
}

// A mistyped option is a usage error, and nothing runs: no file is written, no mail
// client and no watcher is started.
TEST_F(RotatorEndToEnd, AMistypedOptionStartsNothing) {
  WriteStore(Lines({"SigFile=sig.txt", "Sig2File=sig.txt"}));
  // The rows cover an option that needs --watch, misspellings with and without a near match, and
  // intervals on both sides of the accepted range, 0 and 99999999. `error` holds just the first
  // part of the text; the usage and the pointer to --help are the same for each row and are added
  // at the comparison.
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--stop"}, "plumo: --stop works only with --watch\n"},
      {{"--wacth"}, "plumo: unknown option --wacth; did you mean --watch?\n"},
      {{"-w"}, "plumo: unknown option -w; did you mean --watch?\n"},
      {{"mailto:ada@example.org", "--verbose"}, "plumo: unknown option --verbose\n"},
      {{"--every", "60"}, "plumo: --every works only with --watch\n"},
      {{"--watch", "--every", "0"}, "plumo: " + BadIntervalText() + "\n"},
      {{"--watch", "--every", "99999999"}, "plumo: " + BadIntervalText() + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    ProgramRun run = RunWith(c.arguments);
    // Usage errors exit with 2, which tells them from failures of a run, which exit with 1.
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error,
              c.error + RotatorTexts().usage + "\nRun 'plumo --help' to see the options.\n");
    EXPECT_FALSE(dir.Exists("sig.txt"));
  }
  // One check after the loop is enough: no case removes the log, so a client started by any of
  // them would still show.
  EXPECT_TRUE(ClientNeverStarted());
}

TEST_F(RotatorEndToEnd, LfStoreGivesLfSignaturesEverywhere) {
  // Written by hand, since WriteStore would begin the store with CR LF lines, and a store that
  // mixes the two endings is another case, tried in BrokenStoresNeverHang.
  dir.Write("Plumo.ini", LfLines({"[Files]", "MailClient=" + NativePath(RECORDING_CLIENT_EXE),
                                  "SigFile=sig.txt", "Sigs=2", "Rev=1", "[Header]", "-- ", "Ada",
                                  ";", "[Body]", ";", "one", ";", "two", "lines", ";"}));
  // Rev=1 puts the entry before the header, so "one" gives "one\n-- \nAda\n". The file and
  // standard output may hold different draws, so each is looked up in the set and the two are not
  // compared with each other.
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
  // Were the three bytes of the mark taken as part of the first line, [Files] would not be
  // recognised and neither key below it found. The "[" also ends the \xBF escape: a hex digit
  // right after it would be read as part of the escape.
  dir.Write("Plumo.ini", "\xEF\xBB\xBF[Files]\r\nMailClient=" + NativePath(RECORDING_CLIENT_EXE) +
                             "\r\nSigFile=sig.txt\r\n" + kHeaderAndBody);
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(IsSignature(dir.Read("sig.txt")));
  EXPECT_TRUE(ClientStarted());
}

// The user starts the mail client and keeps the files fresh with plumo --watch.
TEST_F(RotatorEndToEnd, EmptyMailClientWritesTheFilesAndStartsNothing) {
  // An empty value is a choice and not an error: the run exits with 0 and still makes both
  // signatures, the second on standard output as Sig2File is not named.
  dir.Write("Plumo.ini", "[Files]\r\nMailClient=\r\nSigFile=sig.txt\r\n" + kHeaderAndBody);
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_error, "");
  EXPECT_TRUE(IsSignature(dir.Read("sig.txt")));
  EXPECT_TRUE(IsSignature(run.standard_output)) << run.standard_output;
  EXPECT_TRUE(ClientNeverStarted());
}

TEST_F(RotatorEndToEnd, FailuresShowTheirMessageAndStartNothing) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string message;
  };
  // The row with the mail client must stay last: the check after the loop reads the sig.txt it
  // left. A missing directory and a directory in the file's place are separate rows because they
  // give different messages.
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
    // Clears the store and the client log as well, so the first row really has no store and no row
    // sees another's files. It has to come before arrange, which sets up the row's own files.
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    c.arrange();
    ExpectFailure(Run(), c.message);
  }
  // Only a mail client that fails to start comes after the signature files are written.
  EXPECT_TRUE(IsSignature(dir.Read("sig.txt")));
}

TEST_F(RotatorEndToEnd, MissingStoreTouchesNothing) {
  ProgramRun run = Run();
  ExpectFailure(run, kStoreMissing);
  // No default signature file, temporary file or client log may appear in the directory.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // Standard error names the folder searched and the way on; the message stays as it is.
  EXPECT_TRUE(run.standard_error.ends_with(
      kStoreMissing + FailureHint({RunFailure::Kind::kStoreMissing, 0, dir.path().string()})))
      << run.standard_error;
  EXPECT_NE(run.standard_error.find("'plumo-edit init'"), std::string::npos);
}

// A ~ in Plumo.ini is taken as it stands: standard error names the file or program,
// and says that ~ is not expanded there.
TEST_F(RotatorEndToEnd, ATildeInTheStoreIsNamedAsTheCause) {
  // The row without ~ is there for contrast: the file is named in the same way, with no remark
  // about ~ expected.
  struct Case {
    std::string keys;
    std::string message;
    std::string hint;
  } cases[] = {
      {Lines({"SigFile=~/.signature"}), kWriteFailure,
       "The signature file: ~/.signature\nIts name begins with ~, which is not expanded"},
      {Lines({"SigFile=nowhere/sig.txt"}), kWriteFailure, "The signature file: nowhere/sig.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    WriteStore(c.keys);
    ProgramRun run = Run();
    ExpectFailure(run, c.message);
    // Message and hint are joined before the search, so the hint must follow the message directly.
    EXPECT_NE(run.standard_error.find(c.message + c.hint), std::string::npos) << run.standard_error;
  }
  // MailClient is tried apart from the table because WriteStore supplies that key itself; here the
  // whole [Files] section is written by hand.
  dir.Write("Plumo.ini",
            "[Files]\r\nMailClient=~/bin/mutt\r\nSigFile=sig.txt\r\n" + kHeaderAndBody);
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.standard_error.ends_with(
      "The mail client: ~/bin/mutt\nMailClient begins with ~, which is not expanded inside "
      "Plumo.ini: give the whole path, such as /home/ada/.signature for ~/.signature.\n"))
      << run.standard_error;
}

TEST_F(RotatorEndToEnd, BrokenStoresNeverHang) {
  // 8 << 20 is 8,388,608 bytes, all on one line.
  const std::string big_line(8 << 20, 'x');
  // `rest` follows the [Files] keys directly, so a Sigs line at its start still belongs to that
  // section. A header or body that cannot be read to its end fails the run, while a wrong count in
  // Sigs or a missing separator in the body does not.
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
    // Otherwise the log of an earlier row that succeeded would answer for this one.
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

// Every case starts from a store and the files below; each lists what must hold after.
const std::string kOldSignature = "the old signature\r\n";
// Differs from kHeader, so a look at Plumo.tmp tells whether the run wrote it.
const std::string kOldHeader = "the old header\r\n";

TEST_F(RotatorEndToEnd, NoRunDamagesAFile) {
  namespace fs = std::filesystem;
  const std::string store = dir / "Plumo.ini";
  struct Case {
    const char* name;
    std::string keys;
    std::string rest;
    // Sets up what the keys name; false where this system cannot.
    std::function<bool()> arrange;
    std::string message;  // empty: the run succeeds
    // Files after the run: their content, nullopt for none; a signature for "*".
    std::map<std::string, std::optional<std::string>> after;
  };
  auto nothing = [] { return true; };
  // Returns a step for later, so the names are captured by value: the strings passed here are gone
  // when it runs. The target is used as given because a relative symbolic link is resolved from
  // the link's own directory, which is the scratch directory.
  auto link = [this](const std::string& target, const std::string& name) {
    return [this, target, name] {
      std::error_code error;
      fs::create_symlink(target, dir / name, error);
      return !error;
    };
  };
  // Unlike a symbolic link, a hard link needs its target now, and a bare name would be looked up
  // in the test's own working directory; hence dir / target.
  auto hard_link = [this](const std::string& target, const std::string& name) {
    return [this, target, name] {
      std::error_code error;
      fs::create_hard_link(dir / target, dir / name, error);
      return !error;
    };
  };
  // The misspelt section is not taken for a body, so the store counts as having none.
  const std::string body_typo = Lines({"[Header]", "h", ";", "[Bdy]", ";", "e", ";"});
  // Where Sig2File or Plumo.tmp leads to the store, SigFile itself is harmless, and yet sig.txt
  // must keep its old text: every target has to be checked before the first is written. The rows
  // that succeed show two ways with links: a signature file's link is followed, while a link at
  // Plumo.tmp is replaced by a file.
  const Case cases[] = {
      {"no [Body]",
       Lines({"SigFile=sig.txt", "Sig2File=sig.txt", "Rev=1"}),
       Lines({"[Header]", "h", ";"}),
       nothing,
       kNoBody,
       {{"sig.txt", kOldSignature}, {"Plumo.tmp", kOldHeader}}},
      {"[Bdy] for [Body], second signature to standard output",
       Lines({"SigFile=sig.txt"}),
       body_typo,
       nothing,
       kNoBody,
       {{"sig.txt", kOldSignature}}},
      {"SigFile=Plumo.ini",
       Lines({"SigFile=Plumo.ini"}),
       kHeaderAndBody,
       nothing,
       kWriteFailure,
       {{"sig.txt", kOldSignature}}},
      {"SigFile=./Plumo.ini",
       Lines({"SigFile=./Plumo.ini"}),
       kHeaderAndBody,
       nothing,
       kWriteFailure,
       {{"sig.txt", kOldSignature}}},
      {"Sig2File the store's full path",
       Lines({"SigFile=sig.txt", "Sig2File=" + store}),
       kHeaderAndBody,
       nothing,
       kWriteFailure,
       {{"sig.txt", kOldSignature}}},
      {"SigFile a symbolic link to the store",
       Lines({"SigFile=store-link"}),
       kHeaderAndBody,
       link("Plumo.ini", "store-link"),
       kWriteFailure,
       {{"sig.txt", kOldSignature}}},
      {"SigFile a hard link to the store",
       Lines({"SigFile=sig.txt", "Sig2File=store-hard"}),
       kHeaderAndBody,
       hard_link("Plumo.ini", "store-hard"),
       kWriteFailure,
       {{"sig.txt", kOldSignature}}},
      {"Plumo.tmp a hard link to the store, Rev on",
       Lines({"SigFile=sig.txt", "Rev=1"}),
       kHeaderAndBody,
       [this] {
         // The loop has already written a Plumo.tmp, and a link cannot be made over an existing
         // name.
         fs::remove(dir / "Plumo.tmp");
         std::error_code error;
         fs::create_hard_link(dir / "Plumo.ini", dir / "Plumo.tmp", error);
         return !error;
       },
       kWriteFailure,
       {{"sig.txt", kOldSignature}}},
      {"SigFile a symbolic link",
       Lines({"SigFile=sig-link", "Sig2File=sig-link"}),
       kHeaderAndBody,
       link("sig.txt", "sig-link"),
       "",
       {{"sig.txt", "*"}}},
      {"Plumo.tmp a symbolic link, Rev on",
       Lines({"SigFile=sig.txt", "Sig2File=sig.txt", "Rev=1"}),
       kHeaderAndBody,
       [this, link] {
         fs::remove(dir / "Plumo.tmp");
         // Rev makes the run write Plumo.tmp. Written through the link, the header would end up in
         // this file.
         dir.Write("victim", "not to be touched");
         return link("victim", "Plumo.tmp")();
       },
       "",
       {{"victim", "not to be touched"}, {"Plumo.tmp", kHeader}}},
      {"Plumo.tmp a symbolic link that leads nowhere, Rev on",
       Lines({"SigFile=sig.txt", "Sig2File=sig.txt", "Rev=1"}),
       kHeaderAndBody,
       [this, link] {
         // Here a write through the link would create "nowhere", which is why that name must be
         // absent afterwards.
         fs::remove(dir / "Plumo.tmp");
         return link("nowhere", "Plumo.tmp")();
       },
       "",
       {{"nowhere", std::nullopt}, {"Plumo.tmp", kHeader}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    dir.Write("sig.txt", kOldSignature);
    dir.Write("Plumo.tmp", kOldHeader);
    WriteStore(c.keys, c.rest);
    const std::string store_before = dir.Read("Plumo.ini");
    // Comes after the store is written, since a hard link needs an existing file, and after its
    // content is noted for the comparison. A system that refuses links skips the row and goes on
    // with the next.
    if (!c.arrange()) {
      std::cout << "skipped \"" << c.name << "\": this system cannot set it up here\n";
      continue;
    }
    ProgramRun run = Run();
    if (c.message.empty()) {
      EXPECT_EQ(run.exit_code, 0) << run.standard_error;
      EXPECT_TRUE(ClientStarted());
    } else {
      ExpectFailure(run, c.message);
      // A failed run must not print a signature, even where the second one would have gone to
      // standard output.
      EXPECT_EQ(run.standard_output, "");
    }
    EXPECT_EQ(dir.Read("Plumo.ini"), store_before);
    for (const auto& [name, content] : c.after) {
      if (!content) {
        EXPECT_FALSE(dir.Exists(name)) << name;
      } else if (*content == "*") {
        EXPECT_TRUE(IsSignature(dir.Read(name))) << name << ": " << dir.Read(name);
      } else {
        EXPECT_EQ(dir.Read(name), *content) << name;
      }
    }
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

TEST_F(RotatorEndToEnd, LongSignatureFileNameIsUsedWhole) {
  // Cut to 255 characters, this name would be "Mail signatures archive for the fa".
  namespace fs = std::filesystem;
  // 39 characters, then 120, a slash and 120 more; with the 14 of "/signature.txt" the name has
  // 294. No single part is longer than 120, so it is the whole path that is long and not one file
  // name.
  const std::string directory = "Mail signatures archive for the family/" + std::string(120, 'a') +
                                "/" + std::string(120, 'b');
  const std::string name = directory + "/signature.txt";
  ASSERT_GT(name.size(), 290u);
  std::error_code error;
  fs::create_directories(dir / directory, error);
  if (error) GTEST_SKIP() << "this system cannot make a path that long: " << error.message();
  WriteStore(Lines({"SigFile=" + name}));
  ProgramRun run = Run();
  // Either outcome is accepted, the full name used or a clear refusal; what may not happen is a
  // write to a shortened name.
  if (run.exit_code == 0) {
    EXPECT_TRUE(IsSignature(dir.Read(name))) << dir.Read(name);
  } else {
    // Windows' ANSI file functions take no path of more than 259 characters.
    std::cout << "a name of " << name.size() << " characters is refused here\n";
    ExpectFailure(run, IoError(206));
  }
  // The one entry is the directory of 120 'a'. A name cut short inside the first two parts would
  // add a second.
  fs::path cut = dir.path() / "Mail signatures archive for the family";
  EXPECT_EQ(std::distance(fs::directory_iterator(cut), fs::directory_iterator()), 1)
      << "nothing beside the named directory";
}

TEST_F(RotatorEndToEnd, LinkedSignatureFileKeepsItsLink) {
  namespace fs = std::filesystem;
  fs::create_directory(dir / "dotfiles");
  dir.Write("dotfiles/signature", kOldSignature);
  std::error_code error;
  // The target is relative to the link's own directory, and building it as a path gives it the
  // separator of the system.
  fs::create_symlink(fs::path("dotfiles") / "signature", dir / "sig-link", error);
  if (error) GTEST_SKIP() << "this system cannot make a symbolic link here: " << error.message();
  WriteStore(Lines({"SigFile=sig-link", "Sig2File=sig-link"}));
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  // Putting a new file in place of the name sig-link would leave a plain file here and the old
  // text in dotfiles. So both are checked: the link is still a link, and the signature arrived at
  // its target.
  EXPECT_TRUE(fs::is_symlink(dir / "sig-link"));
  EXPECT_TRUE(IsSignature(dir.Read("dotfiles/signature"))) << dir.Read("dotfiles/signature");
  EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
}

TEST_F(RotatorEndToEnd, ReadOnlyStandardOutputIsAFailure) {
  // `plumo 1<file` with the second signature going to standard output: every write fails.
  dir.Write("sig.txt", kOldSignature);
  WriteStore(Lines({"SigFile=sig.txt"}));
  RunOptions options = UserRunIn(dir.path().string());
  options.read_only_standard_output = true;
  ProgramRun run = Run(options);
  EXPECT_EQ(run.exit_code, 1);
  // The message is matched up to the error number, which is left open.
  EXPECT_NE(run.standard_error.find("\nAn I/O error occured.  Error#: "), std::string::npos)
      << run.standard_error;
  EXPECT_TRUE(ClientNeverStarted());
}

}  // namespace
}  // namespace plumo
