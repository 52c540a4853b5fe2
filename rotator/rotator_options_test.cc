/*
 * Checks the command line reader through tables of cases: lines that must be accepted, with the
 * mode and values they give, and lines that must be refused, with the exact error text. Each case
 * goes through Read, which adds the program's name, and a failure is labelled with the words from
 * Shown. The last test leaves the reader aside and holds the help texts against the option table.
 */
#include "rotator/rotator_options.h"

#include <gtest/gtest.h>

#include <vector>

#include "rotator/messages.h"
#include "rotator/usage.h"

namespace plumo {
namespace {

using Mode = RotatorArguments::Mode;

// Takes the vector by value because it puts a program name in front; the reader starts at index 1
// and would otherwise skip the first word of the case. No null pointer ends the array, as the
// reader goes by the count alone.
std::variant<RotatorArguments, UsageError> Read(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "plumo");
  return ReadRotatorArguments(static_cast<int>(arguments.size()), arguments.data());
}

// The brackets make empty words and word borders visible: "--watch" followed by "" is shown as "
// [--watch] []".
std::string Shown(const std::vector<const char*>& arguments) {
  std::string shown;
  for (const char* argument : arguments) shown += std::string(" [") + argument + "]";
  return shown;
}

// Covers accepted lines only. Besides the modes, the rows pin down which words are passed over: a
// lone "-", "-5" and "-hv" are neither "--" words nor a dash and one letter, so they leave the
// mode at kRun.
TEST(RotatorOptions, ReadTheModeTheStopAndTheInterval) {
  struct Case {
    std::vector<const char*> arguments;
    Mode mode;
    bool stop;
    // 0 means that no --every was given. It cannot be mistaken for a value from the line, since an
    // interval of 0 is refused.
    int64_t every;
  };
  const Case cases[] = {
      {{}, Mode::kRun, false, 0},
      {{"--watch"}, Mode::kWatch, false, 0},
      {{"--watch", "--stop"}, Mode::kWatch, true, 0},
      {{"--stop", "--watch"}, Mode::kWatch, true, 0},
      {{"--watch", "--every", "30"}, Mode::kWatch, false, 30},
      {{"--every=7", "--watch"}, Mode::kWatch, false, 7},
      {{"--watch", "--every", "31622400"}, Mode::kWatch, false, 31622400},
      {{"--help"}, Mode::kHelp, false, 0},
      {{"-h"}, Mode::kHelp, false, 0},
      {{"--version"}, Mode::kVersion, false, 0},
      {{"--version", "--help"}, Mode::kVersion, false, 0},
      {{"--wacth", "--help"}, Mode::kHelp, false, 0},  // what was asked for is answered
      // What launchers and shortcuts pass is no option.
      {{"mailto:ada@example.org"}, Mode::kRun, false, 0},
      {{"mailto:ada@example.org?subject=--stop"}, Mode::kRun, false, 0},
      {{"/home/ada/inbox.eml"}, Mode::kRun, false, 0},
      {{"C:\\Users\\ada\\inbox.eml"}, Mode::kRun, false, 0},
      {{"%U"}, Mode::kRun, false, 0},
      {{"-"}, Mode::kRun, false, 0},
      {{"-5"}, Mode::kRun, false, 0},
      {{"-hv"}, Mode::kRun, false, 0},
      {{"/?"}, Mode::kRun, false, 0},
      {{""}, Mode::kRun, false, 0},
      {{"--watch", "shortcut-argument"}, Mode::kWatch, false, 0},
      {{"--", "--wacth"}, Mode::kRun, false, 0},
  };
  for (const Case& c : cases) {
    const auto read = Read(c.arguments);
    const auto* arguments = std::get_if<RotatorArguments>(&read);
    // The error is read from the variant only when the assertion fails, which is when the variant
    // holds one. The assertion also leaves the test, so the pointer is not used when null and
    // later rows do not run.
    ASSERT_NE(arguments, nullptr) << Shown(c.arguments) << ": " << std::get<UsageError>(read).text;
    EXPECT_EQ(arguments->mode, c.mode) << Shown(c.arguments);
    EXPECT_EQ(arguments->watch.stop, c.stop) << Shown(c.arguments);
    EXPECT_EQ(arguments->watch.every_seconds, c.every) << Shown(c.arguments);
  }
}

// Compares whole messages, so a change of wording in the messages breaks rows here. Where a row
// spells the text out, it also fixes which option is named and whether a suggestion follows: "-w"
// leads to --watch, "-x" to nothing.
TEST(RotatorOptions, UnknownOptionsAndOptionsOutOfPlaceAreUsageErrors) {
  const std::string interval = BadIntervalText();
  struct Case {
    // Owned strings, as some words are built at run time, such as the tag of 33 letters.
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"--wacth"}, "unknown option --wacth; did you mean --watch?"},
      {{"--watch", "--stpo"}, "unknown option --stpo; did you mean --stop?"},
      {{"-w"}, "unknown option -w; did you mean --watch?"},
      {{"-v"}, "unknown option -v; did you mean --version?"},
      {{"-x"}, "unknown option -x"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--"
        "verison=2"},
       "unknown option --verison=2; did you mean --version?"},
      {{"--HELP"}, "unknown option --HELP"},
      {{"--help=all"}, "--help takes no value"},
      {{"--watch=yes"}, "--watch takes no value"},
      {{"--stop"}, "--stop works only with --watch"},
      {{"--every", "5"}, "--every works only with --watch"},
      {{"mailto:ada@example.org", "--stop"}, "--stop works only with --watch"},
      {{"--watch", "--every"}, interval},
      {{"--watch", "--every", "0"}, interval},
      {{"--watch", "--every", "-3"}, interval},
      {{"--watch", "--every", "5s"}, interval},
      {{"--watch", "--every="}, interval},
      {{"--watch", "--every", "31622401"}, interval},
      {{"--watch", "--every", "99999999999"}, interval},
      {{"--to", "a@b.example"}, "--to works only with --print"},
      {{"--from=a@b.example"}, "--from works only with --print"},
      {{"--watch", "--kind", "reply"}, "--kind works only with --print"},
      {{"--print", "--watch"}, "--print does not go with --watch"},
      {{"--watch", "--stop", "--tag", "work"}, "--tag does not go with --stop"},
      {{"--watch", "--stop", "--max-lines", "4"}, "--max-lines does not go with --stop"},
      {{"--print", "--kind", "later"}, BadKindText("later")},
      {{"--print", "--kind", "Reply"}, BadKindText("Reply")},
      {{"--tag", "work,home"}, BadTagText("--tag", "work,home")},
      {{"--no-tag", "##work"}, BadTagText("--no-tag", "##work")},
      {{"--tag="}, BadTagText("--tag", "")},
      {{"--tag", std::string(33, 'a')}, BadTagText("--tag", std::string(33, 'a'))},
      {{"--max-lines", "0"}, BadMaxLinesText(kMostLines)},
      {{"--max-lines", "4x"}, BadMaxLinesText(kMostLines)},
      {{"--max-lines", "1000000000"}, BadMaxLinesText(kMostLines)},
      {{"--print", "--store"}, "--store needs a FILE"},
      {{"--store="}, "--store needs a FILE"},
      {{"--print", "--to"}, "--to needs a ADDR"},
      {{"--print=yes"}, "--print takes no value"},
      {{"--prnit"}, "unknown option --prnit; did you mean --print?"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> arguments;
    // `word` must be a reference: the pointers lead into the strings of the case, which outlive
    // the call to Read. A copy would be gone after each turn of the loop and leave them dangling.
    for (const std::string& word : c.words) arguments.push_back(word.c_str());
    const auto read = Read(arguments);
    const auto* error = std::get_if<UsageError>(&read);
    // Stops at a line that was wrongly accepted, before `error` is followed.
    ASSERT_NE(error, nullptr) << Shown(arguments);
    EXPECT_EQ(error->text, c.error) << Shown(arguments);
  }
  // The interval rows compare with BadIntervalText itself, so they would pass whatever limits it
  // named. This ties the text to the real ones: 366 * 24 * 3600 is 31622400.
  EXPECT_NE(interval.find("from 1 to 31622400"), std::string::npos) << interval;
}

// Shows how repeated options combine: --to and the tags add up, while the last --from and the last
// --max-lines win, so 6 followed by 4 leaves "lines<=4". It also shows that both spellings, `--to
// X` and `--to=X`, give the same result.
TEST(RotatorOptions, ReadTheStoreTheFilterAndTheMessage) {
  struct Case {
    std::vector<const char*> arguments;
    Mode mode;
    std::string store;
    std::string filter;  // as FilterText gives it
    std::vector<std::string> to;
    std::string from;
    // kNew is expected wherever no --kind is given, also in modes that do not print.
    MessageKind kind;
  } cases[] = {
      {{"--print"}, Mode::kPrint, "", "", {}, "", MessageKind::kNew},
      {{"--print", "--store", "/s/Plumo.ini"},
       Mode::kPrint,
       "/s/Plumo.ini",
       "",
       {},
       "",
       MessageKind::kNew},
      {{"--store=rel/P.ini", "--print"}, Mode::kPrint, "rel/P.ini", "", {}, "", MessageKind::kNew},
      {{"--print", "--to", "a@x", "--to=Bo <b@y>", "--from", "me@z", "--kind", "reply"},
       Mode::kPrint,
       "",
       "",
       {"a@x", "Bo <b@y>"},
       "me@z",
       MessageKind::kReply},
      {{"--print", "--kind=forward", "--from", "one", "--from", "two"},
       Mode::kPrint,
       "",
       "",
       {},
       "two",
       MessageKind::kForward},
      {{"--print", "--tag", "work", "--tag", "#Short", "--no-tag", "off", "--max-lines", "4"},
       Mode::kPrint,
       "",
       "#work #Short -#off lines<=4",
       {},
       "",
       MessageKind::kNew},
      {{"--tag", "work", "--max-lines=6", "--max-lines", "4"},
       Mode::kRun,
       "",
       "#work lines<=4",
       {},
       "",
       MessageKind::kNew},
      {{"--store", "/s/Plumo.ini"}, Mode::kRun, "/s/Plumo.ini", "", {}, "", MessageKind::kNew},
      {{"--watch", "--store", "/s/Plumo.ini", "--no-tag", "#off"},
       Mode::kWatch,
       "/s/Plumo.ini",
       "-#off",
       {},
       "",
       MessageKind::kNew},
      {{"--watch", "--stop", "--store", "/s/Plumo.ini"},
       Mode::kWatch,
       "/s/Plumo.ini",
       "",
       {},
       "",
       MessageKind::kNew},
      // A launcher's own arguments are still no options.
      {{"--print", "mailto:ada@example.org"}, Mode::kPrint, "", "", {}, "", MessageKind::kNew},
      {{"--print", "--to", "--watch"}, Mode::kPrint, "", "", {"--watch"}, "", MessageKind::kNew},
  };
  for (const Case& c : cases) {
    const auto read = Read(c.arguments);
    const auto* arguments = std::get_if<RotatorArguments>(&read);
    ASSERT_NE(arguments, nullptr) << Shown(c.arguments) << ": " << std::get<UsageError>(read).text;
    EXPECT_EQ(arguments->mode, c.mode) << Shown(c.arguments);
    EXPECT_EQ(arguments->store, c.store) << Shown(c.arguments);
    // Comparing as text checks the order and the marks together: "work" and "#Short" both come out
    // with one '#', "off" with "-#", and capitals are kept.
    EXPECT_EQ(FilterText(arguments->filter), c.filter) << Shown(c.arguments);
    EXPECT_EQ(arguments->message.to, c.to) << Shown(c.arguments);
    EXPECT_EQ(arguments->message.from, c.from) << Shown(c.arguments);
    EXPECT_EQ(arguments->message.kind, c.kind) << Shown(c.arguments);
    // The watcher has its own copies of the store and the filter. They are checked for every row,
    // as the reader fills them in whatever the mode.
    EXPECT_EQ(arguments->watch.store, c.store) << "the watcher's too";
    EXPECT_EQ(arguments->watch.filter, arguments->filter);
  }
}

// --help lists the table: an option added as a row is in the help, in both forms.
TEST(RotatorOptions, TheHelpListsEveryRow) {
  // Both forms of the help are made once and searched for each row, so a new row is covered
  // without a change here.
  const ProgramTexts texts = RotatorTexts();
  for (const RotatorOption& option : RotatorOptionTable()) {
    EXPECT_NE(texts.help.find(std::string(option.long_name)), std::string::npos);
    // `help` and `box_help` are worded differently, so each is looked for in its own text.
    EXPECT_NE(texts.help.find(option.help), std::string::npos) << option.long_name;
    EXPECT_NE(texts.box_help.find(option.box_help), std::string::npos) << option.long_name;
  }
  // Fixes the layout too, which the searches above do not see: a row without a short name is
  // indented by the width of "-h, ", so the long names line up, and --version follows --help
  // directly as in the table.
  EXPECT_NE(texts.help.find("  -h, --help           show this help and exit\n"
                            "      --version        show the version and exit\n"),
            std::string::npos)
      << texts.help;
  // An option with a value shows its placeholder after the long name, and the description starts
  // in the same column as for the flags.
  EXPECT_NE(texts.help.find("      --every SECONDS  with --watch"), std::string::npos);
}

}  // namespace
}  // namespace plumo
