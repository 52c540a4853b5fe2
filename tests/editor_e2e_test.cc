// The built plumo-edit, run in a scratch directory with real files, and plumo on the
// stores it makes.

#include <gtest/gtest.h>

#include "tests/editor_e2e_fixture.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

// Drives the editor from outside: a test starts it as a separate process through Edit() and judges
// it by its exit code, its output and the bytes it leaves in Plumo.ini. Many tests begin with
// Init(), which makes a CR LF store; others write a store by hand to get a state they could not
// reach through the commands. The runs in a test share nothing but the scratch directory, so their
// order matters: a command works on the store the one before it left. Exit code 0 means done, 1 a
// refusal or a finding, and 2 a command line that cannot be understood.
TEST_F(EditorEndToEnd, InitThenAddTwiceAndPlumoDrawsBoth) {
  Init();
  ProgramRun first = Edit({"add"}, "The Analytical Engine\nweaves patterns\n");
  ASSERT_EQ(first.exit_code, 0) << first.standard_error;
  // The entry on standard input had LF line ends and this file has CR LF, yet both must end up
  // with the store's CR LF. The umlauts must come through byte for byte.
  dir.Write("second.txt", "Grüße aus Wien\r\n");
  ASSERT_EQ(Edit({"add", "second.txt"}).exit_code, 0);
  // The first ; opens the body and each later one closes an entry, so two entries make three
  // separators, and Sigs counts the entries, not the separators.
  EXPECT_EQ(dir.Read("Plumo.ini"),
            Lines({"[Files]", "MailClient=" + NativePath(RECORDING_CLIENT_EXE), "SigFile=sig.txt",
                   "Sig2File=", "Sigs=2", "Rev=0", "", "[Header]", ";", "", "[Body]", ";",
                   "The Analytical Engine", "weaves patterns", ";", "Grüße aus Wien", ";"}));
  ProgramRun check = Edit({"check"});
  EXPECT_EQ(check.exit_code, 0) << check.standard_output;
  EXPECT_EQ(check.standard_output, "");

  const std::set<std::string> entries = {Lines({"The Analytical Engine", "weaves patterns"}),
                                         Lines({"Grüße aus Wien"})};
  std::set<std::string> seen;
  // The draw is random, so the loop goes on until both entries have been seen. The cap of 200
  // keeps a draw that is stuck on one entry from looping for ever; such a draw then fails the
  // comparison after the loop.
  for (int i = 0; i < 200 && seen.size() < entries.size(); ++i) {
    // The log of the round before must go first, or WaitForFile below would find it at once and
    // prove nothing about this round.
    fs::remove(dir / "mail-client.log");
    ProgramRun rotation = Rotate();
    ASSERT_EQ(rotation.exit_code, 0) << rotation.standard_error;
    ASSERT_TRUE(entries.count(dir.Read("sig.txt"))) << dir.Read("sig.txt");
    seen.insert(dir.Read("sig.txt"));
    // The mail client can still be running when plumo has returned. Waiting for its log shows that
    // it was started, and keeps a late log from turning up after the next round's removal.
    ASSERT_TRUE(WaitForFile(dir / "mail-client.log", 10));
  }
  EXPECT_EQ(seen, entries);
}

TEST_F(EditorEndToEnd, InitRefusesToReplaceAStore) {
  // The text is no valid store, which shows that init refuses because the file exists, whatever it
  // holds.
  dir.Write("Plumo.ini", "mine");
  ProgramRun run = Edit({"init"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.standard_error.find("Plumo.ini already exists"), std::string::npos);
  EXPECT_EQ(dir.Read("Plumo.ini"), "mine");
}

TEST_F(EditorEndToEnd, RemoveThenList) {
  Init();
  for (const char* entry : {"one\n", "two\nsecond line\n", "three\n"}) {
    ASSERT_EQ(Edit({"add", "-"}, entry).exit_code, 0);
  }
  // Taking out the middle entry moves the third to number 2 and brings Sigs from 3 to 2. The
  // commands below check that the list, the count and the numbering agree on this.
  ProgramRun removed = Edit({"remove", "2"});
  ASSERT_EQ(removed.exit_code, 0) << removed.standard_error;
  ProgramRun list = Edit({"list"});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_EQ(list.standard_output, "1\tone\n2\tthree\n");
  ProgramRun sigs = Edit({"get", "Sigs"});
  EXPECT_EQ(sigs.standard_output, "2\n");
  EXPECT_EQ(Edit({"show", "2"}).standard_output, Lines({"three"}));
  // Number 3 was valid before the removal. It now lies one past the end, and the message must give
  // the new range.
  ProgramRun missing = Edit({"remove", "3"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.standard_error.find("has no entry 3: its entries are numbered 1 to 2"),
            std::string::npos)
      << missing.standard_error;
}

TEST_F(EditorEndToEnd, ListFlagsEntriesPlumoNeverDraws) {
  // Written by hand, since add refuses an empty entry. The two separators in a row close an empty
  // entry 2, which still takes a number, so c is entry 3. With Sigs=1 both lie beyond what plumo
  // draws.
  dir.Write("Plumo.ini", Lines({"[Files]", "Sigs=1", "[Body]", ";", "a", ";", ";", "c", ";"}));
  EXPECT_EQ(Edit({"list"}).standard_output,
            "1\ta\n2\t\t(never drawn: Sigs is 1)\n3\tc\t(never drawn: Sigs is 1)\n");
}

TEST_F(EditorEndToEnd, ImportFortuneFileSkipsWhatCannotBeAnEntry) {
  Init();
  dir.Write("quotes",
            "Fortune one\n%\n; a line plumo reads as a separator\nmore\n%\n%\n"
            "Fortune two,\n  in two lines\n%\n");
  ProgramRun run = Edit({"import", "quotes"});
  // Skipped pieces do not make the import fail; they are reported on standard error with the file
  // name and line.
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.standard_error.find("quotes:3: skipped: line 3 begins with ';'"), std::string::npos)
      << run.standard_error;
  EXPECT_NE(run.standard_error.find("quotes:6: skipped: the entry has no line"), std::string::npos)
      << run.standard_error;
  EXPECT_NE(run.standard_error.find("imported 2 entries, skipped 2"), std::string::npos);
  EXPECT_EQ(Edit({"list"}).standard_output, "1\tFortune one\n2\tFortune two,\n");
  EXPECT_EQ(Edit({"get", "Sigs"}).standard_output, "2\n");
  // Export writes LF although the store has CR LF, and it keeps the indent of the second line. The
  // skipped pieces leave no empty entry behind.
  EXPECT_EQ(Edit({"export"}).standard_output, "Fortune one\n%\nFortune two,\n  in two lines\n%\n");

  // The first file is readable and would add two entries, so Sigs would rise to 4 if files were
  // stored one by one. The unreadable second file must stop the whole import.
  ProgramRun missing = Edit({"import", "quotes", "no-such-file"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(Edit({"get", "Sigs"}).standard_output, "2\n") << "a failed import adds nothing";
}

TEST_F(EditorEndToEnd, EntryTextThatWouldBreakTheStoreIsRefused) {
  Init();
  const std::string store = dir.Read("Plumo.ini");
  // A line that begins with ; would close the entry early, an empty text has no line to store, and
  // a 0x1A byte would end the text of the store at that point.
  for (const char* text : {"fine\n;not fine\n", "", "a\x1A"}) {
    ProgramRun run = Edit({"add"}, text);
    EXPECT_EQ(run.exit_code, 1) << text;
    EXPECT_NE(run.standard_error.find("Nothing was changed."), std::string::npos);
  }
  // Ninety characters are nine more than plumo keeps of a line. That loses text but does not
  // damage the store, so the entry is added with a warning instead of being refused.
  ProgramRun long_line = Edit({"add"}, std::string(90, 'x') + "\n");
  EXPECT_EQ(long_line.exit_code, 0);
  EXPECT_NE(long_line.standard_error.find("line 1 has 90 characters; plumo cuts it after 81"),
            std::string::npos);
  EXPECT_NE(dir.Read("Plumo.ini"), store);
}

// Bytes that are no text are refused whole, by import and add alike, with the file
// named and why: a program, NUL bytes, UTF-16 (its ASCII has a NUL after each letter),
// a control byte no text holds.
TEST_F(EditorEndToEnd, FilesThatAreNoTextAreRefused) {
  Init();
  const std::string store = dir.Read("Plumo.ini");
  const struct {
    const char* name;
    // A std::string, because the NUL bytes would end a C string. The cases that hold a NUL pass
    // their length for the same reason; for example, zeros is 11 bytes long with its NUL at byte
    // 9.
    std::string bytes;
    const char* why;
  } cases[] = {
      {"program",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0\nmain\n",
                   14),
       "control byte 0x7F at byte 1"},
      {"zeros", std::string("one\n%\ntw\0o\n", 11), "a NUL byte"},  // "nul" is a device on Windows
      {"utf16", std::string("\xFF\xFEo\0n\0e\0\n\0", 10), "UTF-16"},
      {"utf16be", std::string("\xFE\xFFo\0n\0e\0\n\0", 10), "UTF-16"},
      {"bell", "ring\x07\n", "control byte 0x07"},
  };
  for (const auto& c : cases) {
    dir.Write(c.name, c.bytes);
    // In zeros the piece before the % is good text, so an import that went piece by piece would
    // store it. Both commands must instead judge the whole file before they write.
    for (const char* command : {"import", "add"}) {
      ProgramRun run = Edit({command, c.name});
      EXPECT_EQ(run.exit_code, 1) << command << " " << c.name;
      EXPECT_NE(run.standard_error.find(std::string(c.name) + ": it is no text"), std::string::npos)
          << command << " " << c.name << ": " << run.standard_error;
      EXPECT_NE(run.standard_error.find(c.why), std::string::npos) << run.standard_error;
    }
    // The same bytes on standard input have no file name to report, so the exit code alone is
    // checked here.
    EXPECT_NE(Edit({"add"}, c.bytes).exit_code, 0) << "standard input: " << c.name;
  }
  // Compared once after all the cases: a single byte written by any of the refused runs would show
  // here.
  EXPECT_EQ(dir.Read("Plumo.ini"), store);
  // Backspaces (fortune's overstrike), tabs and form feeds are text.
  dir.Write("fortunes", "_\bbold\tand\fpage\n");
  EXPECT_EQ(Edit({"import", "fortunes"}).exit_code, 0);
}

// A store in UTF-8 and a file in a single-byte code page (or the reverse) would mix two
// encodings in one store: the import is done, and said.
TEST_F(EditorEndToEnd, AnImportInTheOtherEncodingIsDoneWithAWarning) {
  const struct {
    std::string stored, imported;
    // A warning is due when both texts hold bytes beyond ASCII and one is UTF-8 while the other is
    // not: C3 A9 is an e with an acute accent in UTF-8, E9 the same letter in a single-byte code
    // page. Plain ASCII reads alike in both, so it never causes one.
    bool warned;
  } cases[] = {
      {"caf\xC3\xA9\n", "na\xEFve\n", true},      {"caf\xE9\n", "na\xC3\xAFve\n", true},
      {"caf\xC3\xA9\n", "na\xC3\xAFve\n", false}, {"caf\xE9\n", "na\xEFve\n", false},
      {"plain\n", "na\xEFve\n", false},           {"caf\xE9\n", "plain\n", false},
  };
  for (const auto& c : cases) {
    // Init() fails on an existing store, so the one from the case before has to be removed.
    fs::remove(dir.path() / "Plumo.ini");
    Init();
    ASSERT_EQ(Edit({"add"}, c.stored).exit_code, 0);
    dir.Write("other", c.imported);
    ProgramRun run = Edit({"import", "other"});
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_error.find("warning: other: ") != std::string::npos, c.warned)
        << c.stored << " + " << c.imported << ": " << run.standard_error;
    // One entry from add and one from import: the warning does not hold the import back.
    EXPECT_EQ(Edit({"get", "Sigs"}).standard_output, "2\n");
  }
}

TEST_F(EditorEndToEnd, SetWarnsOfAKeyPlumoDoesNotRead) {
  Init();
  // An unknown key is stored all the same, as the get below shows; the warning is what tells the
  // user of the slip.
  ProgramRun typo = Edit({"set", "SigFiel", "x.txt"});
  EXPECT_EQ(typo.exit_code, 0);
  EXPECT_NE(typo.standard_error.find("warning: SigFiel is no key plumo reads"), std::string::npos)
      << typo.standard_error;
  EXPECT_EQ(Edit({"get", "SigFiel"}).standard_output, "x.txt\n");
  // Key names are matched without regard to case, so sigfile is the known SigFile and nothing is
  // said.
  ProgramRun known = Edit({"set", "sigfile", "x.txt"});
  EXPECT_EQ(known.exit_code, 0);
  EXPECT_EQ(known.standard_error, "");
}

TEST_F(EditorEndToEnd, PreviewWritesNothing) {
  Init();
  // With a single entry the random choice has one outcome, so a plain preview and preview 1 can be
  // compared exactly.
  ASSERT_EQ(Edit({"add"}, "only entry\n").exit_code, 0);
  ASSERT_EQ(Edit({"header"}, "-- \nAda\n").exit_code, 0);
  for (const char* rev : {"0", "1"}) {
    ASSERT_EQ(Edit({"set", "Rev", rev}).exit_code, 0);
    // Taken after Rev is set, because that command does write the store. The listing holds names
    // and sizes, so a new file or a store of another length would show.
    const std::set<std::string> before = Listing();
    ProgramRun run = Edit({"preview"});
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    // Rev=1 puts the entry before the header, and Rev=0 the header before the entry.
    EXPECT_EQ(run.standard_output, std::string(rev) == "1" ? Lines({"only entry", "-- ", "Ada"})
                                                           : Lines({"-- ", "Ada", "only entry"}));
    EXPECT_EQ(Edit({"preview", "1"}).standard_output, run.standard_output);
    EXPECT_EQ(Listing(), before) << "Rev=" << rev;
    EXPECT_FALSE(dir.Exists("mail-client.log")) << "preview starts nothing";
  }
}

TEST_F(EditorEndToEnd, CheckNamesEachProblemAndIsQuietOnTheExample) {
  const std::string client = "MailClient=" + NativePath(RECORDING_CLIENT_EXE);
  const std::string files = Lines({"[Files]", client, "SigFile=sig.txt", "Sigs=1"});
  const std::string header = Lines({"[Header]", "-- ", ";"});
  const std::string body = Lines({"[Body]", ";", "entry", ";"});
  struct Case {
    const char* name;
    std::string store;
    std::string problem;  // a part of the report
  } cases[] = {
      {"no [Files]", header + body, "error: no [Files] section"},
      {"no [Header]", files + body, "warning: no [Header] section"},
      {"no [Body]", files + header, "error: no [Body] section"},
      {"[Header] after [Body]", files + body + header,
       "Plumo.ini:9: warning: [Header] after [Body]"},
      {"byte-order mark", "\xEF\xBB\xBF" + files + header + body, "byte-order mark"},
      {"bare LF", files + header + Lines({"[Body]", ";", "one\nline", ";"}),
       "Plumo.ini:10: warning: a bare LF inside a line"},
      {"Sigs missing", Lines({"[Files]", client, "SigFile=sig.txt"}) + header + body,
       "warning: Sigs is not set"},
      {"Sigs too small", files + header + body + Lines({"two", ";", "three", ";"}),
       "Plumo.ini:4: error: Sigs is 1 but the body closes 3 entries: 2 of them are never drawn"},
      {"unclosed last entry", files + header + body + Lines({"never closed"}),
       "Plumo.ini:12: error: the last entry is not closed"},
      {"long line", files + header + Lines({"[Body]", ";", std::string(82, 'x'), ";"}),
       "Plumo.ini:10: warning: the line has 82 characters; plumo cuts it after 81"},
      {"0x1A before the end", files + header + body + "\x1A" + Lines({"lost", ";"}),
       "Plumo.ini:12: error: a 0x1A byte ends the text"},
      {"SigFile unset", Lines({"[Files]", client, "Sigs=1"}) + header + body,
       "error: SigFile is not set"},
      {"MailClient unset", Lines({"[Files]", "SigFile=sig.txt", "Sigs=1"}) + header + body,
       "error: MailClient is not set"},
      {"SigFile directory missing",
       Lines({"[Files]", client, "SigFile=no/dir/sig.txt", "Sigs=1"}) + header + body,
       "Plumo.ini:3: error: the directory of SigFile no/dir/sig.txt does not exist"},
      {"MailClient not found",
       Lines({"[Files]", "MailClient=no-such-client", "SigFile=sig.txt", "Sigs=1"}) + header + body,
       "Plumo.ini:2: error: MailClient no-such-client names no program on PATH"},
      {"tags that are none", files + header + Lines({"[Body]", ";", "entry", "; #work, #home"}),
       "Plumo.ini:11: warning: the separator looks like tags but is none"},
      {"tags past 81 characters",
       files + header +
           Lines({"[Body]", ";", "entry",
                  "; #" + std::string(32, 'a') + " #" + std::string(32, 'b') + " #" +
                      std::string(20, 'c')}),
       "Plumo.ini:11: warning: the separator's tags go on past its first 81 characters"},
      {"signature file is the store",
       Lines({"[Files]", client, "SigFile=Plumo.ini", "Sigs=1"}) + header + body,
       "error: SigFile Plumo.ini is the store itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("Plumo.ini", c.store);
    ProgramRun run = Edit({"check"});
    // Warnings count as findings too, so they give exit code 1 just as errors do.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_output.find(c.problem), std::string::npos) << run.standard_output;
  }

  // A store that starts no mail client works: the note is no finding.
  dir.Write("Plumo.ini",
            Lines({"[Files]", "MailClient=", "SigFile=sig.txt", "Sigs=1"}) + header + body);
  ProgramRun noted = Edit({"check"});
  EXPECT_EQ(noted.exit_code, 0) << noted.standard_output;
  EXPECT_NE(noted.standard_output.find(":2: note: MailClient is empty"), std::string::npos)
      << noted.standard_output;

  // The store of the last case is still there, hence the overwrite. The example's script is copied
  // beside it because check also looks at the files and programs a store names.
  fs::copy_file(PLUMO_SOURCE_DIR "/examples/Plumo.ini", dir / "Plumo.ini",
                fs::copy_options::overwrite_existing);
  fs::copy_file(PLUMO_SOURCE_DIR "/examples/mail-client.sh", dir / "mail-client.sh");
  ProgramRun example = Edit({"check"});
  EXPECT_EQ(example.exit_code, 0) << example.standard_output;
  EXPECT_EQ(example.standard_output, "");
}

// Tags live on the ; line that closes an entry: add and import put them there, tag and
// untag change that line alone, list shows and filters them, export leaves them out.
TEST_F(EditorEndToEnd, TagsLiveOnTheClosingLine) {
  Init();
  ASSERT_EQ(Edit({"add"}, "one\n").exit_code, 0);
  dir.Write("two.txt", "two\n");
  // A tag may be given with or without its #; both forms are stored with exactly one, in the order
  // given.
  ProgramRun added = Edit({"add", "--tag", "work", "--tag", "#short", "two.txt"});
  ASSERT_EQ(added.exit_code, 0) << added.standard_error;
  dir.Write("quotes", "f1\n%\nf2\n%\n");
  ProgramRun imported = Edit({"import", "--tag", "off", "quotes"});
  ASSERT_EQ(imported.exit_code, 0) << imported.standard_error;
  // The first ; only opens the body. Entry one has no tags and keeps a bare ; while --tag on
  // import marks both of the imported entries.
  const std::string body =
      Lines({"[Body]", ";", "one", ";", "two", "; #work #short", "f1", "; #off", "f2", "; #off"});
  std::string store = dir.Read("Plumo.ini");
  // This must hold before the next line cuts the body off by its length, since settings would
  // otherwise end in the wrong place and spoil the comparisons below.
  ASSERT_TRUE(store.ends_with(body)) << store;
  // Everything before [Body], kept so that the edits can be compared as whole files and a change
  // outside the body is noticed.
  const std::string settings = store.substr(0, store.size() - body.size());
  EXPECT_EQ(Edit({"get", "Sigs"}).standard_output, "4\n");

  struct Listed {
    std::vector<std::string> arguments;
    std::string output;
  } listings[] = {
      {{"list"}, "1\tone\n2\ttwo\t#work #short\n3\tf1\t#off\n4\tf2\t#off\n"},
      {{"list", "--tag", "WORK", "--tag", "short"}, "2\ttwo\t#work #short\n"},
      {{"list", "--tag", "work", "--no-tag", "#short"}, ""},
      {{"list", "--no-tag", "off", "--no-tag", "work"}, "1\tone\n"},
      {{"list", "--tag", "nobody"}, ""},
  };
  for (const Listed& listed : listings) {
    ProgramRun run = Edit(listed.arguments);
    EXPECT_EQ(run.exit_code, 0) << testing::PrintToString(listed.arguments);
    EXPECT_EQ(run.standard_output, listed.output) << testing::PrintToString(listed.arguments);
  }
  EXPECT_EQ(Edit({"export"}).standard_output, "one\n%\ntwo\n%\nf1\n%\nf2\n%\n");
  ProgramRun check = Edit({"check"});
  EXPECT_EQ(check.exit_code, 0) << check.standard_output;

  // Each edit of the tags, and the store it leaves: only that line differs.
  struct Edited {
    std::vector<std::string> arguments;
    std::string body;
  } edits[] = {
      {{"tag", "1", "home", "#work"},
       Lines({"[Body]", ";", "one", "; #home #work", "two", "; #work #short", "f1", "; #off", "f2",
              "; #off"})},
      {{"tag", "1", "WORK", "home"},
       Lines({"[Body]", ";", "one", "; #home #work", "two", "; #work #short", "f1", "; #off", "f2",
              "; #off"})},
      {{"untag", "2", "work", "absent"},
       Lines({"[Body]", ";", "one", "; #home #work", "two", "; #short", "f1", "; #off", "f2",
              "; #off"})},
      {{"untag", "4", "OFF"},
       Lines(
           {"[Body]", ";", "one", "; #home #work", "two", "; #short", "f1", "; #off", "f2", ";"})},
  };
  for (const Edited& edited : edits) {
    ProgramRun run = Edit(edited.arguments);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(dir.Read("Plumo.ini"), settings + edited.body)
        << testing::PrintToString(edited.arguments);
  }

  // A separator with text of its own is not overwritten.
  store = settings + Lines({"[Body]", ";", "one", "; a note", "two", ";----"});
  dir.Write("Plumo.ini", store);
  for (const char* number : {"1", "2"}) {
    ProgramRun refused = Edit({"tag", number, "work"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(
        refused.standard_error.find("entry " + std::string(number) + " is closed by the line"),
        std::string::npos)
        << refused.standard_error;
  }
  EXPECT_EQ(Edit({"untag", "1", "work"}).exit_code, 0) << "no tags there: none to remove";
  EXPECT_EQ(Edit({"list"}).standard_output, "1\tone\n2\ttwo\n") << "listed as before tags";
  EXPECT_EQ(dir.Read("Plumo.ini"), store);
}

// The rules stand before the settings; rules --set changes only them, and preview with a
// message chooses by them as plumo --print does, naming the rule.
TEST_F(EditorEndToEnd, RulesAreSetAndPreviewChoosesByThem) {
  Init();
  ASSERT_EQ(Edit({"header", "-"}, "-- \nAda\n").exit_code, 0);
  ASSERT_EQ(Edit({"add", "--tag", "work"}, "w\n").exit_code, 0);
  ASSERT_EQ(Edit({"add", "--tag", "home"}, "h\n").exit_code, 0);
  // Kept to show that setting rules puts a section in front and leaves these bytes alone, and that
  // clearing the rules restores them exactly.
  const std::string before = dir.Read("Plumo.ini");
  ProgramRun none = Edit({"rules"});
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_EQ(none.standard_output, "");

  const std::string rules = "; by the address\nto:*@work.example = #work\nforward = none\n";
  ProgramRun set = Edit({"rules", "--set", "-"}, rules);
  ASSERT_EQ(set.exit_code, 0) << set.standard_error;
  const std::string with_rules =
      Lines({"[Rules]", "; by the address", "to:*@work.example = #work", "forward = none"}) +
      before;
  EXPECT_EQ(dir.Read("Plumo.ini"), with_rules);
  // As stored: with the store's line ends.
  EXPECT_EQ(Edit({"rules"}).standard_output,
            Lines({"; by the address", "to:*@work.example = #work", "forward = none"}));

  // The arguments add to what a rule asks for. In the last case the rule wants #work and the
  // command #home; no entry has both, so the tags are dropped and the draw is from all the
  // entries.
  const struct Previewed {
    std::vector<std::string> arguments;
    std::string notes;
    std::string output;
  } previews[] = {
      {{"preview", "--to", "Ada <ada@work.example>", "--kind", "reply"},
       "rule 1 (line 3): to:*@work.example = #work\n",
       "-- \nAda\nw\n"},
      {{"preview", "--kind", "forward"},
       "rule 2 (line 4): forward = none\nthe rule's action is none: no signature\n",
       ""},
      {{"preview", "--from", "ada@home.example", "--no-tag", "work"}, "no rule\n", "-- \nAda\nh\n"},
      {{"preview", "--to", "ada@work.example", "--tag", "home"},
       "rule 1 (line 3): to:*@work.example = #work\n"
       "no entry passes #work #home; drawn without them\n",
       ""},
  };
  for (const Previewed& previewed : previews) {
    ProgramRun run = Edit(previewed.arguments);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_error, previewed.notes) << testing::PrintToString(previewed.arguments);
    // An empty output field means that standard output is not compared. The last case needs this,
    // as it may draw either w or h.
    if (!previewed.output.empty()) {
      EXPECT_EQ(WithLineFeeds(run.standard_output), previewed.output)
          << testing::PrintToString(previewed.arguments);
    }
  }
  EXPECT_EQ(dir.Read("Plumo.ini"), with_rules) << "preview writes nothing";
  ProgramRun check = Edit({"check"});
  EXPECT_EQ(check.exit_code, 0) << check.standard_output;

  // A refused text changes nothing; an empty one gives back the store as it was.
  dir.Write("bad.txt", "* = #work\nreply #home\n");
  ProgramRun refused = Edit({"rules", "--set", "bad.txt"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.standard_error,
            "plumo-edit: bad.txt: line 2: no = between a condition and an action.\n"
            "Nothing was changed.\n");
  EXPECT_EQ(dir.Read("Plumo.ini"), with_rules);
  // An empty text removes the [Rules] heading as well as the rules, or the store could not equal
  // the one from before.
  ASSERT_EQ(Edit({"rules", "--set", "-"}, "").exit_code, 0);
  EXPECT_EQ(dir.Read("Plumo.ini"), before);

  // A broken rule in the store: preview with a message fails naming it, check finds it,
  // and a plain preview reads no rules.
  dir.Write("Plumo.ini", Lines({"[Rules]", "to:x"}) + before);
  ProgramRun broken = Edit({"preview", "--to", "x"});
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_NE(broken.standard_error.find(
                "Plumo.ini:2: the rule cannot be read: no = between a condition and an action."),
            std::string::npos)
      << broken.standard_error;
  EXPECT_EQ(broken.standard_output, "");
  check = Edit({"check"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(check.standard_output.find(":2: error: the rule cannot be read"), std::string::npos)
      << check.standard_output;
  EXPECT_EQ(Edit({"preview"}).exit_code, 0);
}

TEST_F(EditorEndToEnd, UsageErrorsExitWithTwo) {
  // No command, an unknown one, a missing number, a word in place of a number, and one file too
  // many. The first element is spelled out because the nested braces alone give the list no type.
  for (std::vector<std::string> arguments : {std::vector<std::string>{},
                                             {"frobnicate"},
                                             {"show"},
                                             {"show", "first"},
                                             {"add", "a", "b"}}) {
    ProgramRun run = Edit(arguments);
    // There is no store in this folder, which by itself would give exit code 1. Getting 2 shows
    // that the arguments are checked before the store is looked for.
    EXPECT_EQ(run.exit_code, 2) << testing::PrintToString(arguments);
    EXPECT_TRUE(run.standard_error.ends_with("Run 'plumo-edit --help' to see the commands.\n"))
        << run.standard_error;
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(EditorEndToEnd, MissingStoreIsNamedWithItsPath) {
  ProgramRun run = Edit({"list"});
  EXPECT_EQ(run.exit_code, 1);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // message begins with these words.
  EXPECT_EQ(run.standard_error.rfind("plumo-edit: Plumo.ini was not found: ", 0), 0u)
      << run.standard_error;
  EXPECT_NE(run.standard_error.find(NativePath((dir / "Plumo.ini"))), std::string::npos)
      << run.standard_error;
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(EditorEndToEnd, LfStoreKeepsItsLineEnds) {
  // Init() leaves out its usual --crlf when it sees --lf, as init refuses the two together.
  Init({"--lf"});
  EXPECT_EQ(dir.Read("Plumo.ini").find('\r'), std::string::npos);
  // The input has CR LF this time. It must take on the store's LF, or the file would hold both
  // kinds of line end.
  ProgramRun run = Edit({"add"}, "one\r\n");
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(dir.Read("Plumo.ini").ends_with("[Body]\n;\none\n;\n"));
  EXPECT_EQ(Edit({"get", "Sigs"}).standard_output, "1\n");
}

}  // namespace
}  // namespace plumo
