/*
 * Runs whole command lines through RunEditor against a fake platform and console, then checks the
 * exit status, the printed text and the files left behind. The fakes keep their state between
 * runs, so tests that loop over cases reset the parts they look at before each one. Where no
 * --store is given, the default store is at kPath, and many tests put kStore there. An editor is
 * played by console.on_run, which gets the argument list and finds the scratch file as its last
 * item.
 */
#include "editor/editor_run.h"

#include <gtest/gtest.h>

#include "edits/messages.h"
#include "platform/fake_console.h"
#include "platform/fake_platform.h"
#include "platform/result_codes.h"
#include "product/product.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

const std::string kPath = "/home/user/Plumo.ini";
// Two closed entries, with Sigs equal to their number, so that list marks neither as never drawn.
const std::string kStore = Lines({"[Files]", "MailClient=mutt", "Sigs=2", "[Header]", "h", ";",
                                  "[Body]", ";", "one", ";", "two", ";"});

// The fakes are members so that a test can set up files and faults before Run and look at the
// results after it. They are new for each test, but carry over from one Run to the next inside it.
class EditorRun : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> arguments) { return RunEditor(arguments, platform, console); }
  FakePlatform platform;
  FakeConsole console;
};

// Each usage error says what is wrong in the program's words, then the usage line of
// the command, and changes nothing.
TEST_F(EditorRun, UsageErrorsExitWithTwoTheUsageLineAndAHint) {
  // With a good store in place, an error cannot come from a missing file, and a command that ran
  // by mistake would have something to change.
  platform.files[kPath] = kStore;
  const std::string program = "Usage: plumo-edit [--store FILE] COMMAND [ARGS]\n";
  const std::string show = "Usage: plumo-edit [--store FILE] show N\n";
  const std::string list = "Usage: plumo-edit [--store FILE] list [--tag TAG] [--no-tag TAG]\n";
  // N comes last although its option is registered first, because make_usage prints the options
  // before the arguments. Its brackets show that it may be left out.
  const std::string preview =
      "Usage: plumo-edit [--store FILE] preview [--to ADDR] [--from ADDR] [--kind KIND] "
      "[--tag TAG] [--no-tag TAG] [--max-lines N] [N]\n";
  const std::string init =
      "Usage: plumo-edit [--store FILE] init [--mail-client CMD] [--sig-file PATH] "
      "[--sig2-file PATH] [--lf] [--crlf]\n";
  // `error` goes between "plumo-edit: " and a line end, and `usage` is a whole line. The usage is
  // the program's as long as no command was recognized, and the command's own from then on.
  const struct Case {
    std::vector<std::string> arguments;
    std::string error;
    std::string usage;
  } cases[] = {
      {{}, "a command is needed, such as list or add", program},
      {{"lst"}, "unknown command lst; did you mean list?", program},
      {{"--store", kPath, "improt", "x"}, "unknown command improt; did you mean import?", program},
      {{"frobnicate"}, "unknown command frobnicate", program},
      {{"-x"}, "plumo-edit has no option -x", program},
      {{"-s", "list"}, "list has no option -s; did you mean --store?", list},
      {{"--stor", "x", "list"}, "list has no option --stor; did you mean --store?", list},
      {{"list", "x", "--stor"}, "list takes no further argument, such as x", list},
      {{"list", "--lf"}, "list has no option --lf", list},
      {{"init", "--crl"}, "init has no option --crl; did you mean --crlf?", init},
      {{"init", "--sig-fil=x"}, "init has no option --sig-fil=x; did you mean --sig-file?", init},
      {{"show"}, "show needs N", show},
      {{"show", "0"}, "N must be an entry number, 1 or more, not 0", show},
      {{"show", "x"}, "N must be an entry number, 1 or more, not x", show},
      {{"show", "1", "2"}, "show takes no further argument, such as 2", show},
      {{"remove", "-3"},
       "N must be an entry number, 1 or more, not -3",
       "Usage: plumo-edit [--store FILE] remove N\n"},
      {{"set", "Rev"}, "set needs VALUE", "Usage: plumo-edit [--store FILE] set KEY VALUE\n"},
      {{"import"},
       "import needs FILE",
       "Usage: plumo-edit [--store FILE] import [--tag TAG] FILE...\n"},
      {{"--store"}, "--store needs a value", program},
      {{"header", "h.txt", "--empty"},
       "FILE and --empty cannot be given together",
       "Usage: plumo-edit [--store FILE] header [--empty] [FILE]\n"},
      {{"gui", "--port", "0"},
       "--port needs a port number from 1 to 65535, not 0",
       "Usage: plumo-edit [--store FILE] gui [--no-browser] [--port N]\n"},
      {{"preview", "--kind", "answer"}, "--kind is new, reply or forward, not answer", preview},
      {{"preview", "--max-lines", "0"},
       "--max-lines needs a number of lines from 1 to 999999999, not 0",
       preview},
      {{"preview", "2", "--to", "a@b"}, "N and --to cannot be given together", preview},
      {{"rules", "--set"},
       "--set needs a value",
       "Usage: plumo-edit [--store FILE] rules [--set FILE]\n"},
  };
  for (const Case& c : cases) {
    console.standard_error.clear();
    EXPECT_EQ(Run(c.arguments), 2) << testing::PrintToString(c.arguments);
    EXPECT_EQ(console.standard_error, "plumo-edit: " + c.error + "\n" + c.usage +
                                          "Run 'plumo-edit --help' to see the commands.\n")
        << testing::PrintToString(c.arguments);
  }
  // One look after the loop is enough: a case that changed the store, made another file or started
  // a program would have left its mark here.
  EXPECT_EQ(platform.files[kPath], kStore);
  EXPECT_EQ(platform.files.size(), 1u);
  EXPECT_TRUE(platform.started.empty());
}

TEST_F(EditorRun, HelpAndVersionGoToStandardOutput) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(platform.standard_output.find("preview"), std::string::npos);
  platform.standard_output.clear();
  EXPECT_EQ(Run({"replace", "--help"}), 0);
  EXPECT_NE(platform.standard_output.find("replace"), std::string::npos)
      << platform.standard_output;
  // The program's help lists preview among the commands, so its absence shows that the help of
  // replace alone was printed.
  EXPECT_EQ(platform.standard_output.find("preview"), std::string::npos)
      << platform.standard_output;
  platform.standard_output.clear();
  EXPECT_EQ(Run({"--version"}), 0);
  // The first line alone is compared; the text after it can change without touching this test.
  EXPECT_TRUE(platform.standard_output.starts_with("plumo-edit (Plumo) 2.1\n"))
      << platform.standard_output;
}

TEST_F(EditorRun, ListShowsTheFirstLineOfEachClosedEntry) {
  // Longer than the 256 characters that list prints of a first line, so the third entry of the
  // second store comes out cut.
  const std::string long_line(300, 'x');
  // A listed line holds the number, a tab and the first line, then another tab with the tags or
  // the note when there are some: an entry "a" closed by ";#x" as the first one gives "1\ta\t#x".
  // Text that no ; line closes is not listed.
  struct Case {
    std::string store;
    std::string listed;
  } cases[] = {
      {kStore, "1\tone\n2\ttwo\n"},
      // An entry without lines, a first line past the limit, an unclosed tail.
      {LfLines({"[Files]", "Sigs=3", "[Body]", ";", ";", "first", "second", ";", long_line, "more",
                ";", "tail"}),
       "1\t\n2\tfirst\n3\t" + long_line.substr(0, 256) + "\n"},
      // Entries past Sigs are flagged; text after 0x1A is no text.
      {Lines({"[Files]", "Sigs=1", "[Body]", ";", "one", ";", "two", ";", "\x1A", "three", ";"}),
       "1\tone\n2\ttwo\t(never drawn: Sigs is 1)\n"},
      {Lines({"[Files]", "Sigs=0", "[Body]", "before the first separator", ";", "tail"}), ""},
      // Sigs at 0 draws the first; beyond the entries, or no count at all, draws all.
      {Lines({"[Files]", "Sigs=0", "[Body]", ";", "one", ";", "two", ";"}),
       "1\tone\n2\ttwo\t(never drawn: Sigs is 0)\n"},
      {Lines({"[Files]", "Sigs=5", "[Body]", ";", "one", ";", "two", ";"}), "1\tone\n2\ttwo\n"},
      {Lines({"[Files]", "Sigs=-1", "[Body]", ";", "one", ";", "two", ";"}), "1\tone\n2\ttwo\n"},
      // Lines are read in turn at first and scanned past beyond: entries of a few and of
      // many lines, each with its tags, and long unclosed tails.
      {LfLines({"[Files]", "Sigs=3", "[Body]", ";",    "a", "2", "3", ";#x", "b",
                "2",       "3",      "4",      ";#y",  "c", "2", "3", "4",   "5",
                "6",       "7",      ";#z",    "tail", "2", "3", "4", "5",   "6"}),
       "1\ta\t#x\n2\tb\t#y\n3\tc\t#z\n"},
      {LfLines({"[Files]", "Sigs=1", "[Body]", ";", "a", "2", "3", "4", "5", ";", "tail", "2"}),
       "1\ta\n"},
      // The last separator without a line end closes an entry without lines.
      {"[Files]\nSigs=2\n[Body]\n;\none\n;\n;", "1\tone\n2\t\n"},
  };
  for (const Case& c : cases) {
    platform.files[kPath] = c.store;
    platform.standard_output.clear();
    EXPECT_EQ(Run({"list"}), 0) << c.store;
    EXPECT_EQ(platform.standard_output, c.listed) << c.store;
  }
}

TEST_F(EditorRun, MissingStoreIsNamedOnce) {
  EXPECT_EQ(Run({"list"}), 1);
  // The whole text is compared, so a path or a hint printed twice would fail too.
  EXPECT_EQ(
      console.standard_error,
      "plumo-edit: Plumo.ini was not found: " + kPath +
          "\nStart a store there with 'plumo-edit init', or name another with --store FILE.\n");
  // set needs an existing store just as list does; a file made here would hide a mistyped path.
  EXPECT_EQ(Run({"set", "Rev", "1"}), 1);
  EXPECT_TRUE(platform.files.empty()) << "set must not create a store";
}

TEST_F(EditorRun, EditRunsTheEditorWithoutAShellAndStoresTheChange) {
  platform.files[kPath] = kStore;
  // The two spaces check the splitting: they must not yield an empty argument between the program
  // and --wait.
  console.environment["VISUAL"] = "my-editor  --wait";
  console.on_run = [&](const std::vector<std::string>& argv) {
    // The scratch file holds the lines of entry 2 alone, without the ; lines around it.
    EXPECT_EQ(platform.files[argv.back()], Lines({"two"}));
    platform.files[argv.back()] = "edited\nin LF\n";
    return 0;
  };
  ASSERT_EQ(Run({"edit", "2"}), 0) << console.standard_error;
  ASSERT_EQ(console.runs.size(), 1u);
  // The program, its one option and the scratch file: three arguments, with no shell among them.
  EXPECT_EQ(console.runs[0].size(), 3u);
  EXPECT_EQ(console.runs[0][0], "my-editor");
  EXPECT_EQ(console.runs[0][1], "--wait");
  // A hangup while the editor runs names the scratch file that holds the text.
  EXPECT_EQ(console.termination_notes,
            std::vector<std::string>{message::EditInterrupted(console.runs[0][2])});
  // The editor saved with LF, yet the new lines get the same line ends as the rest of the store.
  EXPECT_EQ(platform.files[kPath], Lines({"[Files]", "MailClient=mutt", "Sigs=2", "[Header]", "h",
                                          ";", "[Body]", ";", "one", ";", "edited", "in LF", ";"}));
  // The scratch file is gone once the store holds the text.
  EXPECT_EQ(platform.files.size(), 1u);
}

TEST_F(EditorRun, EditThatBreaksTheEntryOrMeetsAChangedStoreKeepsTheText) {
  platform.files[kPath] = kStore;
  // A line that begins with ; would close the entry early and turn the rest into another one, so
  // the edit is refused.
  console.on_run = [&](const std::vector<std::string>& argv) {
    platform.files[argv.back()] = "fine\n;oops\n";
    return 0;
  };
  EXPECT_EQ(Run({"edit", "1"}), 1);
  EXPECT_NE(console.standard_error.find("line 2 begins with ';'"), std::string::npos);
  EXPECT_EQ(platform.files[kPath], kStore);
  // The store and the scratch file; the typed text would be lost if the refusal removed it.
  EXPECT_EQ(platform.files.size(), 2u) << "the edited text is kept";

  // Assigning the whole map also drops the scratch file that the first half left behind.
  platform.files = {{kPath, kStore}};
  console.standard_error.clear();
  // The callback changes the store while the editor is open, as another program could. Saving over
  // it would lose that program's entry, so edit has to notice the difference and stop.
  console.on_run = [&](const std::vector<std::string>& argv) {
    platform.files[argv.back()] = "mine\n";
    platform.files[kPath] = Lines({"[Body]", ";", "someone else's", ";"});
    return 0;
  };
  EXPECT_EQ(Run({"edit", "1"}), 1);
  EXPECT_NE(console.standard_error.find("changed by someone else"), std::string::npos);
  EXPECT_EQ(platform.files[kPath], Lines({"[Body]", ";", "someone else's", ";"}));
}

// The scratch file is the user's text until the store holds it: a save that fails keeps
// it, and says where it is.
TEST_F(EditorRun, EditWhoseSaveFailsKeepsTheText) {
  // Pointers to the fake's fault maps, so that one body covers a failure in creating, in writing
  // and in replacing.
  for (auto fault : {&FakePlatform::create_failures, &FakePlatform::write_failures,
                     &FakePlatform::replace_failures}) {
    // A new platform clears the fault and the scratch file of the round before. The fault is set
    // for kPath alone, so the scratch file can still be written.
    platform = FakePlatform();
    platform.files[kPath] = kStore;
    (platform.*fault)[kPath] = 101;
    console.standard_error.clear();
    std::string scratch;
    // `scratch` is captured by reference because the name is known only once the editor is called,
    // and the checks below need it.
    console.on_run = [&](const std::vector<std::string>& argv) {
      scratch = argv.back();
      platform.files[scratch] = "edited\n";
      return 0;
    };
    EXPECT_EQ(Run({"edit", "1"}), 1);
    EXPECT_EQ(platform.files[kPath], kStore);
    EXPECT_EQ(platform.files[scratch], "edited\n");
    EXPECT_NE(console.standard_error.find("Your text is kept in " + scratch), std::string::npos)
        << console.standard_error;
  }
}

TEST_F(EditorRun, EditorThatCannotStartChangesNothing) {
  platform.files[kPath] = kStore;
  // The result -1 stands for an editor that did not start, as opposed to one that ran and ended
  // with a status.
  console.on_run = [](const auto&) { return -1; };
  EXPECT_EQ(Run({"edit", "1"}), 1);
  // Neither VISUAL nor EDITOR is set in this test, so the name is that of the fallback.
  EXPECT_NE(console.standard_error.find("could not start the editor vi"), std::string::npos);
  // Nothing was typed, so there is no text to keep and the scratch file is removed.
  EXPECT_EQ(platform.files.size(), 1u);
}

TEST_F(EditorRun, HeaderIsPrintedOnATerminalAndReplacedFromInput) {
  platform.files[kPath] = kStore;
  // The same command line does two things: at a terminal it prints the header, otherwise it reads
  // a new one from standard input.
  console.input_is_terminal = true;
  EXPECT_EQ(Run({"header"}), 0);
  EXPECT_EQ(platform.standard_output, Lines({"h"}));
  console.input_is_terminal = false;
  // The space after the dashes has to survive, as the expected store shows: mail programs know a
  // signature by the line "-- ".
  console.standard_input = "-- \nAda\n";
  EXPECT_EQ(Run({"header"}), 0);
  EXPECT_EQ(platform.files[kPath], Lines({"[Files]", "MailClient=mutt", "Sigs=2", "[Header]", "-- ",
                                          "Ada", ";", "[Body]", ";", "one", ";", "two", ";"}));
}

TEST_F(EditorRun, GetAndSetKeys) {
  platform.files[kPath] = kStore;
  // Keys are found whatever their case: mailclient reads MailClient.
  EXPECT_EQ(Run({"get", "mailclient"}), 0);
  EXPECT_EQ(platform.standard_output, "mutt\n");
  // kStore has no SigFile, so set adds the key; the expected store has it as the last line of
  // [Files].
  EXPECT_EQ(Run({"set", "SigFile", "/home/user/.sig"}), 0);
  // A key that the store lacks is a failure, not an empty line.
  EXPECT_EQ(Run({"get", "Rev"}), 1);
  // Written as it stands, the line break would put "lines" on a line of its own in [Files].
  EXPECT_EQ(Run({"set", "SigFile", "two\r\nlines"}), 1);
  // As a key, [Body] would read back as the start of a section, and a=b would split at its equals
  // sign.
  EXPECT_EQ(Run({"set", "[Body]", "x"}), 1);
  EXPECT_EQ(Run({"set", "a=b", "x"}), 1);
  // What would read back otherwise, or set a key nothing reads.
  for (const char* key : {"\tSigFile", "SigFile "}) EXPECT_EQ(Run({"set", key, "x"}), 1) << key;
  for (const char* value : {" x", "x\t", "\"x\"", "'x'"}) {
    EXPECT_EQ(Run({"set", "SigFile", value}), 1) << value;
  }
  // One comparison covers all the refusals above: the SigFile line is the sole change.
  EXPECT_EQ(platform.files[kPath],
            Lines({"[Files]", "MailClient=mutt", "Sigs=2", "SigFile=/home/user/.sig", "[Header]",
                   "h", ";", "[Body]", ";", "one", ";", "two", ";"}));
}

TEST_F(EditorRun, TypedEntryIsAskedForAtATerminalOnly) {
  const std::string prompt =
      "plumo-edit: type the entry; end it with " + std::string(kEndOfInputKeys) + ".\n";
  // The prompt is expected when the text comes from standard input and that is a terminal. Leaving
  // out FILE and giving "-" are the same here.
  const struct {
    std::vector<std::string> arguments;
    bool terminal;
    std::string standard_error;
  } cases[] = {
      {{"add"}, true, prompt},
      {{"add", "-"}, true, prompt},
      {{"replace", "1"}, true, prompt},
      {{"add"}, false, ""},
      {{"add", "/home/user/entry"}, true, ""},
  };
  for (const auto& [arguments, terminal, standard_error] : cases) {
    // add and replace change the store, so each case gets a new one.
    platform.files = {{kPath, kStore}, {"/home/user/entry", "from a file\n"}};
    console.input_is_terminal = terminal;
    console.standard_input = "typed\n";
    console.standard_error.clear();
    EXPECT_EQ(Run(arguments), 0) << testing::PrintToString(arguments);
    // Compared whole, so the cases without a prompt also show that nothing else was said.
    EXPECT_EQ(console.standard_error, standard_error) << testing::PrintToString(arguments);
  }
}

// A reader that stopped reading is no failure; a failed write is one.
TEST_F(EditorRun, PrintingCommandsEndAsDoneWhenTheReaderHasGone) {
  const std::vector<std::vector<std::string>> printing = {
      {"list"},   {"show", "1"},         {"export"}, {"preview", "2"},
      {"header"}, {"get", "MailClient"}, {"--help"}, {"--version"}};
  // header prints at a terminal; otherwise it would read standard input and would not belong in
  // this list.
  console.input_is_terminal = true;
  for (const auto& arguments : printing) {
    // Both are failures of the same write, and the code alone decides between status 0 and 1.
    for (int failure : {result_code::kBrokenPipe, result_code::kDiskWrite}) {
      platform.files = {{kPath, kStore}};
      platform.standard_output_failure = failure;
      console.standard_error.clear();
      const int status = Run(arguments);
      const bool gone = failure == result_code::kBrokenPipe;
      EXPECT_EQ(status, gone ? 0 : 1) << arguments[0] << " " << failure;
      if (gone) {
        EXPECT_EQ(console.standard_error, "") << arguments[0];
      }
      EXPECT_EQ(platform.files[kPath], kStore) << arguments[0];
    }
  }
}

}  // namespace
}  // namespace plumo

namespace plumo {
namespace {

// Every command that changes the store does it under the writers' lock, and one that
// cannot get it changes nothing.
TEST_F(EditorRun, ChangesAreMadeUnderTheWritersLock) {
  const std::vector<std::vector<std::string>> changes = {
      {"add", "-"},        {"replace", "1"}, {"remove", "1"}, {"header", "-"},
      {"set", "Rev", "1"}, {"import", "-"},  {"edit", "1"}};
  // Serves the edit case; the other commands take their text from standard_input or their
  // arguments.
  console.on_run = [&](const std::vector<std::string>& argv) {
    platform.files[argv.back()] = "edited\n";
    return 0;
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change[0]);
    platform.files = {{kPath, kStore}};
    platform.replaced_under_lock.clear();
    console.standard_input = "new\n";
    ASSERT_EQ(Run(change), 0) << console.standard_error;
    // Exactly one element, and true: the store was replaced once, with the lock held at that
    // moment.
    EXPECT_EQ(platform.replaced_under_lock, std::vector<bool>{true});
    // The lock has to be given back, or the next program to change the store would wait in vain.
    EXPECT_EQ(platform.locks_held, 0);

    platform.files = {{kPath, kStore}};
    // The second half runs the same command while the lock is held elsewhere. It first says that
    // it is waiting, then gives up with status 1 and leaves the store alone.
    platform.locks_held_elsewhere[kPath] = -1;
    console.standard_error.clear();
    EXPECT_EQ(Run(change), 1);
    EXPECT_EQ(platform.files[kPath], kStore);
    EXPECT_NE(console.standard_error.find("waiting for another program that is changing Plumo.ini"),
              std::string::npos);
    EXPECT_NE(
        console.standard_error.find("Plumo.ini is being changed by another program; try again."),
        std::string::npos)
        << console.standard_error;
    // Without this, the next command in the list could not get the lock in its first half.
    platform.locks_held_elsewhere.clear();
  }
  // init stands apart from the loop because it starts where there is no store.
  platform.files.clear();
  platform.replaced_under_lock.clear();
  ASSERT_EQ(Run({"init"}), 0);
  EXPECT_EQ(platform.replaced_under_lock, std::vector<bool>{true});
}

// A lock that cannot be taken says why: no locks on that file system, a lock file that is
// none, or the store's folder that cannot be written.
TEST_F(EditorRun, AFailedLockSaysWhy) {
  // `code` is what taking the lock on kPath fails with, and `said` is a part of the message
  // expected for it.
  struct Case {
    int code;
    const char* said;
  };
  const Case cases[] = {
      {result_code::kNotSupported, "the file system of /home/user gives no locks"},
      {result_code::kFileExists,
       "Plumo.ini.lock beside /home/user/Plumo.ini is no lock file of this store's writers"},
      {result_code::kAccessDenied, "could not write the new Plumo.ini beside /home/user/Plumo.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    platform.files = {{kPath, kStore}};
    platform.lock_failures[kPath] = c.code;
    console.standard_error.clear();
    EXPECT_EQ(Run({"set", "Rev", "1"}), 1);
    EXPECT_NE(console.standard_error.find(c.said), std::string::npos) << console.standard_error;
    // Without the lock, the change is not tried at all.
    EXPECT_EQ(platform.files[kPath], kStore);
  }
}

// init's line ends and second file are the system's unless the command line names them;
// a store for the other system gets standard output as its second file.
TEST_F(EditorRun, InitTakesTheSystemsDefaults) {
  // The first field tells whether LF is the system's line end; the second is its second signature
  // file.
  const Console::StoreDefaults linux_defaults{true, "/dev/null"}, windows_defaults{false, ""};
  // The part of a new store that is the same in all cases: no entries, and an empty header closed
  // by its ; line.
  const std::string rest = "Sigs=0|Rev=0||[Header]|;||[Body]|;|";
  struct Case {
    Console::StoreDefaults system;
    std::vector<std::string> options;
    std::string store;  // lines separated by |, each ending in the line end
    bool crlf;
  } cases[] = {
      {linux_defaults, {}, "[Files]|MailClient=|SigFile=|Sig2File=/dev/null|" + rest, false},
      {linux_defaults, {"--lf"}, "[Files]|MailClient=|SigFile=|Sig2File=/dev/null|" + rest, false},
      {linux_defaults, {"--crlf"}, "[Files]|MailClient=|SigFile=|Sig2File=|" + rest, true},
      {linux_defaults,
       {"--crlf", "--sig2-file", "/dev/null"},
       "[Files]|MailClient=|SigFile=|Sig2File=/dev/null|" + rest,
       true},
      {windows_defaults, {}, "[Files]|MailClient=|SigFile=|Sig2File=|" + rest, true},
      {windows_defaults, {"--crlf"}, "[Files]|MailClient=|SigFile=|Sig2File=|" + rest, true},
      {windows_defaults, {"--lf"}, "[Files]|MailClient=|SigFile=|Sig2File=|" + rest, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + (c.system.lf ? " on Linux" : " on Windows"));
    // Each case starts without a store, so the file compared is the one that init has just made.
    platform.files.clear();
    console.store_defaults = c.system;
    std::vector<std::string> arguments = {"--store", kPath, "init"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Run(arguments), 0) << console.standard_error;
    std::string expected = c.store;
    // Puts the real line end for each |: "Sigs=0|" becomes "Sigs=0\r\n" when crlf is set. The
    // search goes on from the line end just put in, which holds no | itself.
    for (size_t at = expected.find('|'); at != std::string::npos; at = expected.find('|', at)) {
      expected.replace(at, 1, c.crlf ? "\r\n" : "\n");
    }
    EXPECT_EQ(platform.files[kPath], expected);
  }
}

TEST_F(EditorRun, OnlyAnOrdinaryFileIsAStore) {
  platform.directories.insert("/home/user/dir");
  platform.devices.insert("/home/user/null");
  // A link to itself never leads to a file.
  platform.links["/home/user/loop"] = "/home/user/loop";
  for (const std::string store : {"/home/user/dir", "/home/user/null", "/home/user/loop"}) {
    // A change, a new store and a plain read: the refusal comes from RunEditor before the command
    // runs, so it has to be the same for the three.
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"set", "Rev", "1"}, {"init"}, {"list"}}) {
      SCOPED_TRACE(store + " " + command[0]);
      const auto before = platform.files;
      console.standard_error.clear();
      std::vector<std::string> arguments = {"--store", store};
      arguments.insert(arguments.end(), command.begin(), command.end());
      EXPECT_EQ(Run(arguments), 1);
      EXPECT_NE(console.standard_error.find("is no ordinary file"), std::string::npos);
      // init in particular must not put a file in the place of the directory, the device or the
      // link.
      EXPECT_EQ(platform.files, before);
    }
  }
  // An empty name is a usage error, found while parsing, hence 2 and not the 1 of the names above.
  EXPECT_EQ(Run({"--store", "", "list"}), 2);
}

// Names are read as plumo reads them, whole: a cut one would name another file.
TEST_F(EditorRun, LongNamesAreReadWholeByGetAndCheck) {
  // 305 characters for the file and 296 for the client below, so that a buffer of 256 would cut
  // both.
  const std::string long_name = "/home/user/" + std::string(290, 'd') + "/sig";
  const std::string long_client = "mutt" + std::string(292, 'x');
  // The client can be started under its full name and the directory is missing under its full
  // name. check should therefore report the directory and have nothing to say of the client.
  platform.startable = {long_client};
  platform.missing_directories = {"/home/user/" + std::string(290, 'd')};
  platform.files[kPath] =
      Lines({"[Files]", "MailClient=" + long_client, "SigFile=" + long_name, "Sig2File=", "Sigs=1",
             "[Header]", "h", ";", "[Body]", ";", "one", ";"});
  ASSERT_EQ(Run({"get", "SigFile"}), 0);
  EXPECT_EQ(platform.standard_output, long_name + "\n");
  platform.standard_output.clear();
  // Status 1 here means that check found a problem, not that it failed to run.
  EXPECT_EQ(Run({"check"}), 1);
  EXPECT_NE(platform.standard_output.find("the directory of SigFile " + long_name),
            std::string::npos)
      << platform.standard_output;
  // A cut client name would not match the startable one, and check would have named MailClient.
  EXPECT_EQ(platform.standard_output.find("MailClient"), std::string::npos)
      << platform.standard_output;
}

// An empty standard input that is no terminal (cron, ssh, < /dev/null) keeps the header;
// emptying it takes --empty.
TEST_F(EditorRun, AnEmptyStandardInputNeverEmptiesTheHeader) {
  platform.files[kPath] = kStore;
  console.input_is_terminal = false;
  console.standard_input = "";
  // Leaving out FILE and giving "-" both read the empty input, and both are refused.
  EXPECT_EQ(Run({"header"}), 1);
  EXPECT_EQ(Run({"header", "-"}), 1);
  EXPECT_NE(console.standard_error.find("plumo-edit header --empty"), std::string::npos);
  EXPECT_EQ(platform.files[kPath], kStore);
  ASSERT_EQ(Run({"header", "--empty"}), 0) << console.standard_error;
  // The header's lines are gone, but its section and the ; line that closes it stay.
  EXPECT_EQ(platform.files[kPath], Lines({"[Files]", "MailClient=mutt", "Sigs=2", "[Header]", ";",
                                          "[Body]", ";", "one", ";", "two", ";"}));
}

}  // namespace
}  // namespace plumo
