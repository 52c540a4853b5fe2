/*
 * Runs CheckStore over stores held in a FakePlatform and compares the problems it reports, their
 * lines and their order. Most tests join kFiles or FilesWithSigs with a body and pass the text to
 * Check, which gathers the reports in a Checked; those that need links, failures or a record of
 * opened files set up their own platform. The settings must agree with the body, above all Sigs
 * with the number of closed entries, or a further problem appears beside the one under test.
 * Expected line numbers are counted by hand from the joined pieces, so a line added to a shared
 * piece shifts them.
 */
#include "edits/store_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake_platform.h"
#include "store/line_ends.h"
#include "store/line_rules.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

const std::string kPath = "/home/user/Plumo.ini";

// What one run reported, in the order of the calls; `failure` is set when the store could not be
// opened or read.
struct Checked {
  std::vector<Problem> problems;
  std::optional<EditFailure> failure;
  std::string Describe() const {
    std::string text;
    for (const Problem& p : problems) text += std::to_string(p.line) + ": " + p.what + "\n";
    return text;
  }
};

// The signature file exists and mutt can be started, so a store that names both gets no problem
// from them. `more_files` are there only by name, with "x" as content; the empty signature is set
// after them and would win over an entry of the same name.
Checked Check(const std::string& store, const std::vector<std::string>& more_files = {}) {
  FakePlatform platform;
  platform.files[kPath] = store;
  for (const std::string& name : more_files) platform.files[name] = "x";
  platform.files["/home/user/.signature"] = "";
  platform.startable = {"mutt"};
  Checked checked;
  checked.failure = CheckStore(platform, kPath, "/home/user",
                               [&](const Problem& p) { checked.problems.push_back(p); });
  return checked;
}

const std::string kFiles = Lines({"[Files]", "MailClient=mutt", "SigFile=/home/user/.signature",
                                  "Sig2File=", "Sigs=1", "Rev=0", ""});
// One closed entry, to match Sigs=1: the separator after [Body] opens it and the last one closes
// it.
const std::string kRest = Lines({"[Header]", ";", "", "[Body]", ";", "entry", ";"});

TEST(StoreCheck, StoreAsInitAndAddMakeThemHasNoProblem) {
  Checked checked = Check(kFiles + kRest);
  EXPECT_EQ(checked.failure, std::nullopt);
  EXPECT_TRUE(checked.problems.empty()) << checked.Describe();
}

TEST(StoreCheck, EmptyMailClientIsANoteNoProblem) {
  // An empty value returns before CanStart is asked, so the note is not joined by an error about a
  // program that is not found.
  Checked checked =
      Check(Lines({"[Files]", "MailClient=", "SigFile=/home/user/.signature", "Sigs=1"}) + kRest);
  ASSERT_EQ(checked.problems.size(), 1u) << checked.Describe();
  EXPECT_EQ(checked.problems[0].severity, Problem::Severity::kNote);
  EXPECT_EQ(checked.problems[0].line, 2);
  EXPECT_EQ(checked.problems[0].what, message::check::MailClientEmpty().what);
}

TEST(StoreCheck, SigsTooSmallIsAnErrorThatSaysHowManyEntriesAreNeverDrawn) {
  // Three closed entries against Sigs=1: max(1, 1) = 1 is drawn, which leaves 3 - 1 = 2 that are
  // not.
  Checked checked = Check(kFiles + kRest + Lines({"two", ";", "three", ";"}));
  ASSERT_EQ(checked.problems.size(), 1u) << checked.Describe();
  const Problem& problem = checked.problems[0];
  EXPECT_EQ(problem.severity, Problem::Severity::kError);
  EXPECT_EQ(problem.line, 5);
  EXPECT_NE(problem.what.find("2 of them are never drawn"), std::string::npos) << problem.what;
  EXPECT_NE(problem.todo.find("plumo-edit set Sigs 3"), std::string::npos) << problem.todo;
}

TEST(StoreCheck, WindowsPathsNameNothingOnThisSystem) {
  // The fake's path separator is '/', so a value with ':' and '\\' as its second and third
  // characters counts as a Windows path. The check returns there, before it tries to start or
  // write anything, which keeps it to one problem a key.
  Checked checked = Check(Lines({"[Files]", "MailClient=C:\\Internet\\Eudora.exe",
                                 "SigFile=C:\\Internet\\Signatur.pce", "Sigs=1"}) +
                          kRest);
  ASSERT_EQ(checked.problems.size(), 2u) << checked.Describe();
  for (const Problem& problem : checked.problems) {
    EXPECT_EQ(problem.severity, Problem::Severity::kError);
    EXPECT_NE(problem.what.find("is a Windows path"), std::string::npos) << problem.what;
  }
  EXPECT_EQ(checked.problems[0].line, 2);
  EXPECT_EQ(checked.problems[1].line, 3);
}

TEST(StoreCheck, SignatureFileThatIsTheStoreByAnyNameIsAnError) {
  // The store's own path, a relative name that is joined to the directory passed in, and a link.
  // The first two become the same path, but the link is told only by the identity of the file.
  for (const std::string& name :
       {kPath, std::string("Plumo.ini"), std::string("/home/user/link")}) {
    FakePlatform platform;
    platform.files[kPath] =
        Lines({"[Files]", "MailClient=mutt", "SigFile=" + name, "Sigs=1"}) + kRest;
    platform.links["/home/user/link"] = kPath;
    platform.startable = {"mutt"};
    std::vector<Problem> problems;
    CheckStore(platform, kPath, "/home/user", [&](const Problem& p) { problems.push_back(p); });
    ASSERT_EQ(problems.size(), 1u) << name;
    EXPECT_EQ(problems[0].line, 3) << name;
    EXPECT_NE(problems[0].what.find("is the store itself"), std::string::npos) << problems[0].what;
  }
}

TEST(StoreCheck, MissingStoreIsAFailureNotAProblem) {
  FakePlatform platform;
  // OpenStore fails before a Checker is made, so the result comes back as the return value and not
  // through `report`.
  auto failure = CheckStore(platform, kPath, "/home/user", [](const Problem&) {});
  ASSERT_NE(failure, std::nullopt);
  EXPECT_NE(failure->text.find("Plumo.ini was not found: " + kPath), std::string::npos)
      << failure->text;
}

// plumo1_2 appends [Files] after the body when the data file had none: settings, not an
// entry that no separator closes.
TEST(StoreCheck, SettingsAfterTheLastSeparatorAreNoUnclosedEntry) {
  Checked checked = Check(Lines({"[Header]", ";", "", "[Body]", ";", "entry", ";", "[Files]",
                                 "MailClient=mutt", "SigFile=/home/user/.signature", "Sigs=1"}));
  for (const Problem& problem : checked.problems) {
    EXPECT_EQ(problem.what.find("closes"), std::string::npos) << checked.Describe();
  }
  // Stricter than the loop above, which only singles out the unclosed entry message.
  EXPECT_TRUE(checked.problems.empty()) << checked.Describe();
}

TEST(StoreCheck, ASignatureFileThatPlumoCannotWriteIsAnError) {
  FakePlatform platform;
  platform.files[kPath] = kFiles + kRest;
  platform.startable = {"mutt"};
  for (int code : {5, 31}) {
    // The failure meets the probe that starts a replacement of the file and then discards it. The
    // signature file is not in `files` here, so one that the probe left behind would raise the
    // count below from 1 to 2.
    platform.create_failures["/home/user/.signature"] = code;
    std::vector<Problem> problems;
    CheckStore(platform, kPath, "/home/user", [&](const Problem& p) { problems.push_back(p); });
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].what.find("SigFile /home/user/.signature cannot be written"),
              std::string::npos)
        << problems[0].what;
    EXPECT_EQ(platform.files.size(), 1u) << "check writes nothing";
  }
}

// What killed programs left beside the store and the signature files is named, each
// with the key of the file it is beside; other names that look alike are not.
TEST(StoreCheck, LeftoversOfKilledProgramsAreNamed) {
  Checked checked = Check(kFiles + kRest, {kPath + ".plumo-abcdef", kPath + ".entry.plumo-abcdef",
                                           "/home/user/.signature.plumo-123456",
                                           "/home/user/.signature.seen.plumo-123456"});
  ASSERT_EQ(checked.problems.size(), 2u) << checked.Describe();
  EXPECT_EQ(checked.problems[0].line, 3);
  EXPECT_EQ(checked.problems[0].what,
            "/home/user/.signature.plumo-123456 was left by a plumo run that was killed while it "
            "wrote a signature");
  EXPECT_EQ(
      checked.problems[1].what,
      kPath + ".plumo-abcdef was left by a writer that was killed while it wrote a new store");
  for (const Problem& problem : checked.problems) {
    EXPECT_EQ(problem.severity, Problem::Severity::kWarning);
  }
}

// A running watcher takes a signature file's read for a mail client's, and rotates.
TEST(StoreCheck, SignatureFilesAreCheckedWithoutBeingRead) {
  FakePlatform platform;
  platform.files[kPath] = Lines({"[Files]", "MailClient=mutt", "SigFile=/home/user/.signature",
                                 "Sig2File=/gone/sig", "Sigs=1", "Rev=0", ""}) +
                          kRest;
  platform.files["/home/user/.signature"] = "";
  platform.missing_directories = {"/gone"};
  platform.startable = {"mutt"};
  std::vector<Problem> problems;
  CheckStore(platform, kPath, "/home/user", [&](const Problem& p) { problems.push_back(p); });
  // Only Sig2File is at fault: its directory is missing, which is reported as such and not as a
  // refused write.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].what.find("/gone/sig"), std::string::npos) << problems[0].what;
  // The signature file exists and passes its check, yet it must not show up among the opened
  // files.
  for (const std::string& opened : platform.opened) EXPECT_EQ(opened, kPath);
}

// The rules plumo --print reads are checked as it reads them; a [Rules] line in the body
// is entry text, and a rule's tag that no entry carries picks nothing.
TEST(StoreCheck, RulesAreCheckedAsTheyAreRead) {
  using enum Problem::Severity;
  const std::string rules = Lines({"[Rules]", "; fine", "to:*@work.example = #WORK -#off",
                                   "reply = #missing", "new sent = #work", "* = lines<=0"});
  const std::string body = Lines(
      {"[Header]", ";", "", "[Body]", ";", "entry", "; #work #off", "[Rules]", "* = #work", ";"});
  Checked checked = Check(
      rules + Lines({"[Files]", "MailClient=mutt", "SigFile=/home/user/.signature", "Sigs=2"}) +
      body);
  EXPECT_EQ(checked.failure, std::nullopt);
  EXPECT_EQ(checked.Describe(),
            "18: a [Rules] line after [Body] is entry text, not rules\n"
            "4: the rule names the tag #missing, which no entry carries\n"
            "5: the rule cannot be read: \"sent\" is no condition: to:GLOB, from:GLOB, new, "
            "reply, forward or *; plumo --print and a preview with a message fail on this store\n"
            "6: the rule cannot be read: \"lines<=0\" needs a number of lines from 1 to "
            "999999999; plumo --print and a preview with a message fail on this store\n");
  ASSERT_EQ(checked.problems.size(), 4u);
  EXPECT_EQ(checked.problems[0].severity, kWarning);
  EXPECT_EQ(checked.problems[1].severity, kWarning);
  EXPECT_EQ(checked.problems[2].severity, kError);
  EXPECT_EQ(checked.problems[3].severity, kError);
}

std::string FilesWithSigs(int sigs) {
  return Lines({"[Files]", "MailClient=mutt", "SigFile=/home/user/.signature",
                "Sigs=" + std::to_string(sigs)});
}

// Ordinary lines, more than the reader holds at once.
std::string Filler() {
  // 2000 lines of 44 characters make 88,000 bytes, line ends not counted.
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += Lines({"an ordinary line of some length, one of many"});
  return lines;
}

// A line that plumo cuts is reported in an entry, not in the unclosed tail. Whether the
// lines after a separator are an entry's is known only at the next separator or the
// end, however far that is; the problems keep the store's order either way.
TEST(StoreCheck, CutLinesAreReportedInEntriesNotInTheTailInTheStoresOrder) {
  namespace check = message::check;
  using Found = std::vector<std::pair<int64_t, std::string>>;
  // A line is cut only when it is longer than the limit; one of exactly the limit is not.
  const std::string cut(kSignatureLineLimit + 9, 'w');
  const std::string head = Lines({"[Header]", ";", "", "[Body]", ";", "entry", ";"});  // 5-11
  const std::string cut_what = check::LineCut(cut.size(), kSignatureLineLimit).what;
  const std::string header_what = check::HeaderAfterBody().what;
  const std::string rules_what = check::RulesAfterBody().what;
  const int64_t after_filler = 12 + 2000;
  // More problems than are held back until it is known whose lines they are.
  std::string many_rules;
  Found rules_found;
  for (int64_t line = 14; line < 14 + 100; ++line) {
    many_rules += Lines({"[Rules]"});
    rules_found.push_back({line, rules_what});
  }
  const auto with = [](Found found, const Found& more) {
    found.insert(found.end(), more.begin(), more.end());
    return found;
  };
  // Each stretch begins with plain text, because a section line there would make the tail settings
  // and no unclosed entry would be reported. That report comes last although its line is 12: it is
  // made when the walk has ended.
  struct Case {
    const char* name;
    std::string stretch;  // from line 12
    bool closed;
    Found found;
  } cases[] = {
      {"cut first, in an entry",
       Lines({"text", "[Header]", cut, "[Rules]"}) + Filler(),
       true,
       {{13, header_what}, {14, cut_what}, {15, rules_what}}},
      {"cut first, in the tail",
       Lines({"text", "[Header]", cut, "[Rules]"}) + Filler(),
       false,
       {{13, header_what}, {15, rules_what}, {12, check::UnclosedEntry().what}}},
      {"cut after the filler, in an entry",
       Filler() + Lines({"[Header]", cut, "[Rules]"}),
       true,
       {{after_filler, header_what}, {after_filler + 1, cut_what}, {after_filler + 2, rules_what}}},
      {"cut after the filler, in the tail",
       Filler() + Lines({"[Header]", cut, "[Rules]"}),
       false,
       {{after_filler, header_what},
        {after_filler + 2, rules_what},
        {12, check::UnclosedEntry().what}}},
      {"a cut line and many problems, in an entry", Lines({"text", cut}) + many_rules + Filler(),
       true, with({{13, cut_what}}, rules_found)},
      {"a cut line and many problems, in the tail", Lines({"text", cut}) + many_rules + Filler(),
       false, with(rules_found, {{12, check::UnclosedEntry().what}})},
  };
  for (const Case& c : cases) {
    // The entries after the stretch are looked at as before it.
    const std::string after = c.closed ? Lines({";", "[Rules]", cut, ";"}) : "";
    // Closed, there are three entries: the one in `head`, the stretch and the one in `after`.
    // Otherwise only the first is closed. Sigs follows, so that it adds no problem of its own.
    Checked checked = Check(FilesWithSigs(c.closed ? 3 : 1) + head + c.stretch + after);
    Found expected = c.found;
    if (c.closed) {
      const int64_t last =
          12 + static_cast<int64_t>(std::count(c.stretch.begin(), c.stretch.end(), '\n'));
      // `last` is the separator that closes the stretch: with 2004 lines in it, 12 + 2004 = 2016,
      // which puts [Rules] on 2017 and the cut line on 2018. They show that the walk goes on
      // normally after a second reading.
      expected.insert(expected.end(), {{last + 1, rules_what}, {last + 2, cut_what}});
    }
    Found found;
    for (const Problem& problem : checked.problems) found.push_back({problem.line, problem.what});
    EXPECT_EQ(found, expected) << c.name << "\n" << checked.Describe();
  }
}

// Settings after the last separator keep the lines of their keys when the problems
// after a cut line among them are too many to hold back, and are read again.
TEST(StoreCheck, SettingsAfterTheLastSeparatorKeepTheirLinesPastACutLine) {
  std::string store =
      Lines({"[Header]", ";", "", "[Body]", ";", "entry", ";", "[Files]", "MailClient=mutt",
             "SigFile=/home/user/.signature", std::string(kSignatureLineLimit + 1, 'w'), "Sigs=3"});
  // With the cut line held as well, the 64th of these passes the limit.
  for (int i = 0; i < 70; ++i) store += Lines({"[Rules]"});
  Checked checked = Check(store);
  ASSERT_FALSE(checked.problems.empty());
  // Three is more than the one closed entry, which gives a warning on Sigs' line. Settings are
  // checked after the lines and the rules, so it is the last problem.
  EXPECT_EQ(checked.problems.back().line, 12) << checked.Describe();
  EXPECT_NE(checked.problems.back().what.find("Sigs is 3"), std::string::npos)
      << checked.Describe();
}

// The byte-order mark is read from the open file the walk reads too: the walk still
// reads every line once, in order.
TEST(StoreCheck, AByteOrderMarkIsReportedAndEveryEntryCountedOnce) {
  std::string entries;
  // 3000 entries and the one before them make the 3001 that Sigs names. Lines skipped or read
  // twice after the look at the first bytes would change the count and bring a second problem
  // about Sigs.
  for (int i = 0; i < 3000; ++i) entries += Lines({"an entry of one line", ";"});
  Checked checked = Check(std::string(kByteOrderMark) + FilesWithSigs(3001) +
                          Lines({"[Header]", ";", "", "[Body]", ";", "entry", ";"}) + entries);
  ASSERT_EQ(checked.problems.size(), 1u) << checked.Describe();
  EXPECT_EQ(checked.problems[0].what, message::check::ByteOrderMark().what);
}

}  // namespace
}  // namespace plumo
