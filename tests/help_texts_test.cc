// plumo-edit's --help texts against the manual page and the README, which quote them.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor_run.h"
#include "platform/fake_console.h"
#include "platform/fake_platform.h"
#include "product/product.h"

namespace plumo {
namespace {

// The two tests that walk the commands loop over this list. A new command has to be entered here
// too: with a synopsis in the manual and no entry here, the comparison of the two maps fails.
const std::vector<std::string> kCommands = {
    "init",   "list", "show", "add",    "replace", "remove", "edit",  "tag",     "untag",
    "header", "get",  "set",  "import", "export",  "check",  "rules", "preview", "gui"};

// Runs the editor inside the test process on fakes. The help is what reached the platform's
// standard output; the console's standard error must stay empty. A failed check is reported, and
// the text is returned all the same.
std::string Help(const std::vector<std::string>& arguments) {
  FakePlatform platform;
  FakeConsole console;
  EXPECT_EQ(RunEditor(arguments, platform, console), 0);
  EXPECT_EQ(console.standard_error, "");
  return platform.standard_output;
}

// Gives the rest of the first line that begins with "Usage: " (7 characters), or "" when no line
// does.
std::string UsageLine(const std::string& help) {
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Usage: ")) return line.substr(7);
  }
  return "";
}

// Each command's synopsis as its help gives it: "replace N [FILE]".
std::map<std::string, std::string> HelpSynopses() {
  const std::string program = "plumo-edit [--store FILE] ";
  std::map<std::string, std::string> synopses;
  for (const std::string& command : kCommands) {
    std::string usage = UsageLine(Help({command, "--help"}));
    // Checked together with the command's name, so that the cut below, which takes off only the
    // program part, leaves a synopsis that begins with that name.
    EXPECT_TRUE(usage.starts_with(program + command)) << usage;
    synopses[command] = usage.substr(program.size());
  }
  return synopses;
}

// Takes the manual's bold and underline marks out: "*replace* _N_ [_FILE_]" becomes "replace N
// [FILE]", the form the help prints.
std::string Unmarked(std::string text) {
  std::erase(text, '*');
  std::erase(text, '_');
  return text;
}

// A manual that cannot be opened gives no lines, which the tests then report as a difference from
// the help.
std::vector<std::string> ManualLines() {
  std::ifstream manual(MANUAL_DIR "/plumo-edit.1.scd", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(manual, line);) lines.push_back(line);
  return lines;
}

TEST(HelpTexts, EachCommandsUsageIsTheManualsSynopsis) {
  const std::map<std::string, std::string> synopses = HelpSynopses();
  std::map<std::string, std::string> manual;
  bool in_commands = false;
  for (const std::string& line : ManualLines()) {
    // Each top-level heading switches the section on or off. A "## " heading does not begin with
    // "# " and leaves it as it is.
    if (line.starts_with("# ")) in_commands = line == "# COMMANDS";
    if (!in_commands || !line.starts_with("*")) continue;
    // "*get* _KEY_, *set* _KEY_ _VALUE_" holds two.
    std::istringstream parts(Unmarked(line));
    for (std::string part; std::getline(parts, part, ',');) {
      if (part.starts_with(" ")) part.erase(0, 1);
      // Files each part under its first word. The example above gives "get KEY" under get and,
      // once its leading space is gone, "set KEY VALUE" under set. A command without arguments has
      // no space, so the whole part is its own key.
      manual[part.substr(0, part.find(' '))] = part;
    }
  }
  // Comparing whole maps catches a command that only one side has, as well as a synopsis that
  // differs.
  EXPECT_EQ(manual, synopses);
}

TEST(HelpTexts, ProgramUsageIsTheManualsAndEndsWithTheManual) {
  const std::string help = Help({"--help"});
  std::string synopsis;
  for (const std::string& line : ManualLines()) {
    if (line.starts_with("*plumo-edit* [")) synopsis = Unmarked(line);
  }
  EXPECT_EQ(UsageLine(help), synopsis);
  EXPECT_TRUE(help.ends_with("\nThe manual: " + std::string(kEditorManual) + "\n")) << help;
  for (const std::string& command : kCommands) {
    // The line break and two spaces before the name, and the space after it, keep "tag" from being
    // found inside "untag".
    EXPECT_NE(help.find("\n  " + command + " "), std::string::npos) << command;
  }
}

// --store's default differs for gui, which desktop launchers start anywhere: the help
// and the manual name both defaults, and gui's is the store it falls back to.
TEST(HelpTexts, StoreDefaultsNameTheWorkingDirectoryAndGuisHomeStore) {
  const std::string help = Help({"--help"});
  const std::string store_line = help.substr(help.find("\n  --store FILE "));
  // The search starts at 1 because position 0 is the line break that opens the --store entry
  // itself.
  const std::string defaults = store_line.substr(0, store_line.find("\n  ", 1));
  std::string manual;
  bool in_store = false;
  for (const std::string& line : ManualLines()) {
    if (line.starts_with("*--store*")) {
      in_store = true;
    } else if (in_store && !line.starts_with("\t")) {
      break;
    } else if (in_store) {
      // Joins the tab-indented lines below the option with spaces, so that a phrase wrapped over
      // two lines of the manual is still found. The first line without a tab ends the description.
      manual += Unmarked(line.substr(1)) + " ";
    }
  }
  // scdoc's \\ is one backslash.
  manual = std::regex_replace(manual, std::regex(R"(\\\\)"), "\\");
  for (const std::string_view expected :
       {std::string_view("Plumo.ini in the working directory"),
        std::string_view("for gui, without one there, "), kHomeStore}) {
    EXPECT_NE(defaults.find(expected), std::string::npos) << expected << " in " << defaults;
    EXPECT_NE(manual.find(expected), std::string::npos) << expected << " in " << manual;
  }
}

// The README quotes commands with their arguments, as `replace N [FILE]`.
TEST(HelpTexts, TheReadmeQuotesEachCommandAsItsHelpShowsIt) {
  const std::map<std::string, std::string> synopses = HelpSynopses();
  std::ifstream readme(README_PATH, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(readme), {}};
  // Matches a lower-case word and at least one argument in capitals, each with optional brackets
  // and dots: "replace N [FILE]" splits into "replace" and " N [FILE]". A command quoted without
  // arguments does not match.
  const std::regex quoted("`([a-z]+)((?: \\[?[A-Z]+\\]?(?:\\.\\.\\.)?)+)`");
  int quotes = 0;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), quoted);
       match != std::sregex_iterator(); ++match) {
    const auto found = synopses.find((*match)[1]);
    if (found == synopses.end()) continue;
    ++quotes;
    EXPECT_EQ((*match)[1].str() + (*match)[2].str(), found->second);
  }
  // Without a minimum, a README that cannot be read, or one that quotes in another form, would
  // pass with nothing compared.
  EXPECT_GE(quotes, 6);
}

}  // namespace
}  // namespace plumo
