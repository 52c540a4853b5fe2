/*
 * Drives the `rules` command from its input to the stored bytes, with a fake platform and a fake
 * console. The fixture feeds text in as standard input or collects what the command prints, and
 * the tests compare the whole store, so a stray change anywhere in it shows. Each case sets the
 * store anew before it runs. The tests cover replacing and removing the section, finding the place
 * for a new one, refusals, the check for a changed store, and printing.
 */
#include "edits/rules_edit.h"

#include <gtest/gtest.h>

#include "edits/commands.h"
#include "platform/fake_console.h"
#include "platform/fake_platform.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

const std::string kPath = "/home/user/Plumo.ini";

// The store in its parts: what stands before the rules, the section, and what follows.
std::string Store(const std::string& e, const std::string& rules) {
  // \"[Files]\" is the first section line, so a new section belongs between the leading comment
  // and it. The text ends in a \"[Rules]\" line inside [Body], which must never be taken for the
  // section.
  return "; my store" + e + rules + "[Files]" + e + "Sigs=1" + e + e + "[Header]" + e + "-- " + e +
         ";" + e + "[Body]" + e + ";" + e + "one" + e + "; #work" + e + "[Rules]" + e;
}

class RulesCommand : public ::testing::Test {
 protected:
  // `rules --set -` with `text` on standard input.
  std::optional<EditFailure> SetRules(const std::string& text) {
    console.standard_input = text;
    CommandContext context(platform, console, kPath);
    // Taken just before the command runs, so the check for a store changed since it was shown
    // passes here.
    context.expected_identity = platform.IdentityOf(kPath);
    EditRequest request;
    request.new_rules = "-";
    return command::Rules(context, request);
  }
  std::string PrintRules() {
    CommandContext context(platform, console, kPath);
    // A request without new_rules prints the section instead of setting it.
    EXPECT_EQ(command::Rules(context, EditRequest()), std::nullopt);
    // Output has to be finished before standard_output is compared.
    EXPECT_EQ(context.FinishOutput(), std::nullopt);
    return platform.standard_output;
  }
  FakePlatform platform;
  FakeConsole console;
};

// Each text given replaces only the section's lines, with the store's line ends; the
// "[Rules]" line after [Body] is entry text and stays.
TEST_F(RulesCommand, SetReplacesTheSectionAndKeepsEveryOtherByte) {
  // Most of the given texts end their lines in one fixed way, so on one of the two passes they
  // differ from the store and must be converted.
  for (const std::string e : {"\r\n", "\n"}) {
    // The 255-character line is the longest accepted: \"* = #a\" is 6 characters and 249 spaces
    // follow. The refusal test below uses 250 spaces, one character too many.
    const struct Case {
      const char* name;
      std::string before;  // the section, or none
      std::string given;
      std::string after;
    } cases[] = {
        {"a new section before the first", "", "to:*@work.example = #work\nreply = -#off\n",
         "[Rules]" + e + "to:*@work.example = #work" + e + "reply = -#off" + e},
        {"replaced, with comments and blank lines", "[Rules]" + e + "* = #a" + e + e,
         "; work first\r\nto:a@b new = #work lines<=4\r\n\r\n  \r\n* = none\r\n",
         "[Rules]" + e + "; work first" + e + "to:a@b new = #work lines<=4" + e + e + "  " + e +
             "* = none" + e},
        {"given without a last line end", "[Rules]" + e + "* = #a" + e, "from:*@x = #b",
         "[Rules]" + e + "from:*@x = #b" + e},
        {"empty removes the section", "[Rules]" + e + "* = #a" + e, "", ""},
        {"empty on none changes nothing", "", "", ""},
        {"a 255-character line", "", "* = #a" + std::string(249, ' '),
         "[Rules]" + e + "* = #a" + std::string(249, ' ') + e},
    };
    for (const Case& c : cases) {
      platform.files[kPath] = Store(e, c.before);
      ASSERT_EQ(SetRules(c.given), std::nullopt) << c.name;
      EXPECT_EQ(platform.files[kPath], Store(e, c.after)) << c.name;
    }
  }
}

// Where the text has no section line to go before, or the store ends without a line end.
TEST_F(RulesCommand, SetFindsItsPlaceInStoresOfEveryShape) {
  // The byte-order mark must stay the first bytes of the file, ahead of the new section. In the
  // two stores without a last line end, one has to be added before the rules, or the first new
  // line would run on from \"[Rules]\" or \"b\". The last case shows that the place is before
  // whichever section line comes first, not before [Files].
  const struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"a byte-order mark", "\xEF\xBB\xBF[Files]\nSigs=1\n[Body]\n;\n",
       "\xEF\xBB\xBF[Rules]\n* = #a\n[Files]\nSigs=1\n[Body]\n;\n"},
      {"a [Rules] line without line end", "[Files]\r\n[Rules]", "[Files]\r\n[Rules]\r\n* = #a\r\n"},
      {"no section line at all", "a\nb", "a\nb\n[Rules]\n* = #a\n"},
      {"the header before the settings", "[Header]\n;\n[Body]\n;\n[Files]\nSigs=0\n",
       "[Rules]\n* = #a\n[Header]\n;\n[Body]\n;\n[Files]\nSigs=0\n"},
  };
  for (const Case& c : cases) {
    platform.files[kPath] = c.before;
    ASSERT_EQ(SetRules("* = #a\n"), std::nullopt) << c.name;
    EXPECT_EQ(platform.files[kPath], c.after) << c.name;
  }
}

TEST_F(RulesCommand, ARefusedTextNamesItsLineAndChangesNothing) {
  const struct Case {
    std::string given;
    std::string reason;
  } cases[] = {
      {"* = #a\nto:x\n", "line 2: no = between a condition and an action"},
      {"= #a\n", "line 1: no condition before the ="},
      {"sent = #a\n",
       "line 1: \"sent\" is no condition: to:GLOB, from:GLOB, new, reply, "
       "forward or *"},
      {"to: = #a\n", "line 1: \"to:\" has no address pattern after its colon"},
      {"* =\n", "line 1: no action after the ="},
      {"* = none #a\n", "line 1: none stands alone: no filter word goes beside it"},
      {"* = work\n", "line 1: \"work\" is no action: #tag, -#tag, lines<=N, or none alone"},
      {"* = -#\n", "line 1: \"-#\" names no tag: a tag is 1 to 32 of A-Z a-z 0-9 _ -"},
      {"* = lines<=0\n", "line 1: \"lines<=0\" needs a number of lines from 1 to 999999999"},
      {"; ok\n[Header]\n", "line 2 begins with [, which would end the [Rules] section"},
      {"* = #a" + std::string(250, ' ') + "\n",
       "line 1 is longer than 255 characters, the most of a rule line that is read"},
      {"* = #a\x1A\n",
       "line 1 holds a 0x1A byte, which would end the store's text there; "
       "remove it"},
  };
  for (const Case& c : cases) {
    // The store already has a valid section, so a refusal that came after part of the work would
    // show as lost or changed rules.
    const std::string store = Store("\r\n", "[Rules]\r\n* = #a\r\n");
    platform.files[kPath] = store;
    std::optional<EditFailure> failure = SetRules(c.given);
    ASSERT_NE(failure, std::nullopt) << c.given;
    EXPECT_EQ(failure->text, message::InputRefused("standard input", c.reason)) << c.given;
    EXPECT_EQ(platform.files[kPath], store) << c.given;
  }
}

TEST_F(RulesCommand, SetGoesThroughTheLockAndRefusesAStoreChangedSinceShown) {
  platform.files[kPath] = Store("\n", "");
  ASSERT_EQ(SetRules("* = #a\n"), std::nullopt);
  // Exactly one replacement took place, and the lock was held for it.
  EXPECT_EQ(platform.replaced_under_lock, std::vector<bool>{true});

  // Holds the rules just set, so the refused \"* = #b\" would be seen if it got through.
  const std::string store = platform.files[kPath];
  console.standard_input = "* = #b\n";
  CommandContext context(platform, console, kPath);
  // An identity unlike the file's present one plays the store as it was when shown, before someone
  // else changed it.
  context.expected_identity = FileIdentity{9, 9, 9, 9};
  EditRequest request;
  request.new_rules = "-";
  std::optional<EditFailure> failure = command::Rules(context, request);
  ASSERT_NE(failure, std::nullopt);
  // The kind sets this refusal apart from a text refused for its content.
  EXPECT_EQ(failure->kind, EditFailure::Kind::kStoreChanged);
  EXPECT_EQ(platform.files[kPath], store);
}

TEST_F(RulesCommand, PrintsTheSectionsLinesAsStored) {
  // The comment and the blank line belong to the section and are printed with it.
  platform.files[kPath] = Store("\n", "[Rules]\n; c\n* = #a\n\n");
  EXPECT_EQ(PrintRules(), "; c\n* = #a\n\n");
  // Cleared so that the second print is compared alone.
  platform.standard_output.clear();
  platform.files[kPath] = Store("\n", "");
  // Without a section nothing is printed, although the store's entry text ends in a \"[Rules]\"
  // line.
  EXPECT_EQ(PrintRules(), "");
}

}  // namespace
}  // namespace plumo
