// The built plumo --print, and the options every mode takes, run in scratch directories.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/rotator_e2e_fixture.h"

namespace plumo {
namespace {

// Tags on the closing separators, and rules that --print alone reads.
const std::string kRules = Lines({"[Rules]", "; who gets what", "to:*@work.example = #work",
                                  "to:*@list.example = lines<=2", "to:nobody@* = none", ""});
// Three entries, each tagged on the separator that closes it: one line with #home, two lines with
// #work and #long, one line with #work. The tests below rely on these combinations to know which
// entries a filter leaves.
const std::string kTaggedBody =
    Lines({"[Header]", "-- ", "Ada Lovelace", ";", "", "[Body]", ";", "Grüße aus Wien", "; #home",
           "The Analytical Engine weaves", "algebraic patterns", "; #work #long",
           "That brain of mine is more than merely mortal", "; #work"});

// Joins the lines with the line end of the system the test runs on, as --print writes them. The
// line end is asked for once and kept as a string of its own, since the platform object is gone
// after that statement.
std::string SystemLines(std::vector<std::string> lines) {
  static const std::string end(MakeSystemPlatform()->LineEnd());
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// The names directly in `directory`, folders included, as a set, so that two listings compare
// whatever order the system gives them in.
std::set<std::string> NamesIn(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class PrintEndToEnd : public RotatorEndToEnd {
 protected:
  // `keys` is appended to the settings as it stands, so it must consist of whole lines with their
  // line ends, such as "Rev=1\r\n".
  void WriteTaggedStore(const std::string& keys = "") {
    WriteStore(Lines({"SigFile=sig.txt", "Sigs=3"}) + keys, kRules + kTaggedBody);
  }
};

TEST_F(PrintEndToEnd, PrintsTheSignatureTheRulesChooseAndWritesOnlyTheRound) {
  WriteTaggedStore();
  // Taken before the first run, so that the round's file is the one name the runs may add.
  std::set<std::string> after = NamesIn(dir.path());
  after.insert("Plumo.ini.seen");
  struct Case {
    std::vector<std::string> arguments;
    // Every output the draw may choose. The first case leaves one: the rule asks for #work and
    // --no-tag long takes away the two-line entry. The second allows both one-line entries; the
    // two-line one is left out by lines<=2, so the limit counts more than the entry's own lines.
    std::set<std::string> printed;
  } cases[] = {
      {{"--print", "--to", "Bo <bo@work.example>", "--no-tag", "long"},
       {SystemLines({"-- ", "Ada Lovelace", "That brain of mine is more than merely mortal"})}},
      {{"--print", "--to=ada@list.example", "--kind", "reply"},
       {SystemLines({"-- ", "Ada Lovelace", "Grüße aus Wien"}),
        SystemLines({"-- ", "Ada Lovelace", "That brain of mine is more than merely mortal"})}},
      {{"--print", "--tag", "#home"}, {SystemLines({"-- ", "Ada Lovelace", "Grüße aus Wien"})}},
  };
  for (const Case& c : cases) {
    ProgramRun run = RunWith(c.arguments);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_error, "");
    EXPECT_TRUE(c.printed.count(run.standard_output)) << run.standard_output;
  }
  std::set<std::string> names = NamesIn(dir.path());
  names.erase("Plumo.ini.lock");  // the round's lock, where the system keeps it in a file
  EXPECT_EQ(names, after) << "the round; no signature file, no Plumo.tmp";
  EXPECT_TRUE(ClientNeverStarted());
}

// The rule to:nobody@* matches this recipient. Drawing nothing by rule is a success: status 0 and
// not a word on either output.
TEST_F(PrintEndToEnd, ANoneRulePrintsNothing) {
  WriteTaggedStore();
  ProgramRun run = RunWith({"--print", "--to", "nobody@example.org"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, "");
}

TEST_F(PrintEndToEnd, NothingLeftIsSaidOnceAndStillPrints) {
  WriteTaggedStore("Rev=1\r\n");
  // The rule asks for #work and the option for home, and no entry carries both tags. The message
  // names the two together, the rule's first.
  ProgramRun run = RunWith({"--print", "--to", "bo@work.example", "--tag", "home"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_error, "no entry passes #work #home; drawn without them\n");
  // Rev=1 puts the header after the entry, so the end of the output is known although the entry is
  // not.
  EXPECT_TRUE(run.standard_output.ends_with(SystemLines({"-- ", "Ada Lovelace"})))
      << run.standard_output;
  // A plain run with Rev=1 does write this file, as a later test shows; --print must not.
  EXPECT_FALSE(dir.Exists("Plumo.tmp"));
}

TEST_F(PrintEndToEnd, ABrokenRuleFailsNamingItsLineAndLeavesNoFile) {
  WriteStore(Lines({"SigFile=sig.txt", "Sigs=3"}),
             Lines({"[Rules]", "to:*@work.example = #work", "to:*@x.example #work"}) + kTaggedBody);
  const std::set<std::string> before = NamesIn(dir.path());
  // The first rule is sound and already matches this recipient, yet the run fails on the second: a
  // broken rule counts even where an earlier one would decide. Its line is counted from the top of
  // the store, not from [Rules].
  ProgramRun run = RunWith({"--print", "--to", "bo@work.example"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_TRUE(run.standard_error.starts_with("plumo: Plumo.ini line 7: the rule has no = "))
      << run.standard_error;
  EXPECT_EQ(NamesIn(dir.path()), before);
}

TEST_F(PrintEndToEnd, AMissingStoreIsAFailureOnStandardError) {
  ProgramRun run = RunWith({"--print"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_TRUE(run.standard_error.starts_with("plumo: Plumo.ini was not found!"))
      << run.standard_error;
}

// The signature files must appear beside the store, although the program is started in another
// directory.
TEST_F(PrintEndToEnd, StoreFromAnotherWorkingDirectoryTakesItsRelativeNamesFromItsFolder) {
  WriteTaggedStore("Rev=1\r\n");
  ScratchDirectory elsewhere;
  RunOptions options = UserRunIn(elsewhere.path().string());
  options.arguments = {"--store", dir / "Plumo.ini"};
  ProgramRun run = Run(options);
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(dir.Exists("sig.txt"));
  EXPECT_TRUE(dir.Exists("Plumo.tmp"));
  // The mail client starts in the working directory, as always, and leaves its log there.
  EXPECT_TRUE(WaitForFile(elsewhere / "mail-client.log", 10));
  // Compared only after the wait for the log; an earlier listing could miss the client's file.
  EXPECT_EQ(NamesIn(elsewhere.path()), std::set<std::string>{"mail-client.log"});

  // Reuses the options, so this run too starts outside the store's folder. Only one entry is
  // tagged home, which makes the output exact, entry first because of Rev=1.
  options.arguments = {"--print", "--store", dir / "Plumo.ini", "--tag", "home"};
  run = Run(options);
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(run.standard_output, SystemLines({"Grüße aus Wien", "-- ", "Ada Lovelace"}));
}

// Tags and rules are invisible to a plain run: what it writes is what it always wrote.
TEST_F(PrintEndToEnd, APlainRunOnAStoreWithTagsAndRulesIsTodaysRun) {
  // Once with the header before the entry, once with Rev=1 and the header after it.
  for (const std::string rev : {"", "Rev=1\r\n"}) {
    // Were these rules obeyed, the first would leave every run without a signature.
    WriteStore(Lines({"SigFile=sig.txt", "Sigs=3"}) + rev,
               Lines({"[Rules]", "* = none", "new = #missing"}) + kTaggedBody);
    const std::string store = dir.Read("Plumo.ini");
    std::set<std::string> seen;
    // Draws until every entry has turned up. The limit of 60 makes a run that never draws one of
    // them fail below instead of looping for ever.
    for (int i = 0; i < 60 && seen.size() < kEntries.size(); ++i) {
      ProgramRun run = Run();
      ASSERT_EQ(run.exit_code, 0) << run.standard_error;
      EXPECT_EQ(run.standard_error, "");
      const std::string signature = dir.Read("sig.txt");
      // Cuts the header off the end where it should stand. The comparison below puts the two
      // together again, which proves that the header really was there.
      const std::string entry = rev.empty()
                                    ? signature.substr(kHeader.size())
                                    : signature.substr(0, signature.size() - kHeader.size());
      EXPECT_EQ(signature, rev.empty() ? kHeader + entry : entry + kHeader);
      EXPECT_TRUE(kEntries.count(entry)) << signature;
      // Any string starts and ends with "", so in each pass only one half of this check decides:
      // the start without Rev, the end with it.
      EXPECT_TRUE(run.standard_output.starts_with(rev.empty() ? kHeader : "") &&
                  run.standard_output.ends_with(rev.empty() ? "" : kHeader))
          << "Sig2File is empty: " << run.standard_output;
      seen.insert(entry);
    }
    EXPECT_EQ(seen.size(), kEntries.size());
    if (!rev.empty()) {
      EXPECT_EQ(dir.Read("Plumo.tmp"), kHeader);
    }
    EXPECT_EQ(dir.Read("Plumo.ini"), store);
  }
}

TEST_F(PrintEndToEnd, APlainRunWithAFilterDrawsAmongThoseThatPass) {
  WriteTaggedStore();
  // Two of the three entries are tagged work. A single run could draw the third by luck, so the
  // filter is tried ten times.
  for (int i = 0; i < 10; ++i) {
    ProgramRun run = RunWith({"--no-tag", "work"});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(dir.Read("sig.txt"), kHeader + Lines({"Grüße aus Wien"}));
  }
  // Only the tag that no entry has is given up. The exclusion still holds, which is why the drawn
  // entry is again the one without work.
  ProgramRun run = RunWith({"--tag", "missing", "--no-tag", "work"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_error, "no entry passes #missing; drawn without them\n");
  EXPECT_EQ(dir.Read("sig.txt"), kHeader + Lines({"Grüße aus Wien"}));
}

TEST_F(PrintEndToEnd, UsageErrorsStartNothing) {
  WriteTaggedStore();
  // The first list spells out its type, from which the compiler takes the type of the other two.
  // Status 2 marks wrong usage, as against 1 for a store that is missing or broken.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--to", "a@b"}, {"--print", "--watch"}, {"--max-lines", "0"}}) {
    ProgramRun run = RunWith(arguments);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_FALSE(dir.Exists("sig.txt"));
  }
  EXPECT_TRUE(ClientNeverStarted());
}

}  // namespace
}  // namespace plumo
