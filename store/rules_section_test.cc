/*
 * Tests the reading of the rules section, the choice of a rule and the byte span used for edits,
 * each on a store held in a fake platform. Two helpers turn a result into one short string, so
 * that a table row can state numbers, lines and text together. The reader reports read failures
 * through a PendingResult, apart from the rule errors, and one test looks at that path alone.
 */
#include "store/rules_section.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

// Each rule read as "number@line text", then the error, if any, as "error@line".
std::string Read(const std::string& store) {
  FakePlatform platform;
  platform.files["s"] = store;
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("s", &code), &result);
  std::string seen;
  std::optional<RuleError> error = ReadStoreRules(reader, [&](const Rule& rule) {
    // Written as each rule arrives, so rules read before a broken line show up ahead of its
    // "error@".
    seen += std::to_string(rule.number) + "@" + std::to_string(rule.line) + " " + rule.text + "\n";
  });
  if (error) seen += "error@" + std::to_string(error->line) + "\n";
  return seen;
}

TEST(RulesSection, ReadsTheFirstRulesSectionBeforeTheHeader) {
  const std::string long_rule = "* = #work" + std::string(246, ' ');  // 255 characters
  struct Case {
    const char* name;
    std::string store;
    std::string seen;
  } cases[] = {
      {"no section", Lines({"[Files]", "Sigs=2", "[Header]", "h", ";", "[Body]", ";"}), ""},
      {"rules and comments",
       Lines({"[Files]", "[Rules]", "; work first", "to:*@work.example = #work", "", "  \t",
              "* = -#offensive", "[Header]", "h", ";", "[Body]"}),
       "1@4 to:*@work.example = #work\n2@7 * = -#offensive\n"},
      {"ends at any '[' line", Lines({"[Rules]", "* = #a", "[Files]", "x = y"}), "1@2 * = #a\n"},
      {"ends at an unknown section", Lines({"[Rules]", "* = #a", "[x", "x = y"}), "1@2 * = #a\n"},
      {"only the first section", Lines({"[Rules]", "* = #a", "[Files]", "[Rules]", "* = #b"}),
       "1@2 * = #a\n"},
      {"after the header", Lines({"[Header]", "h", ";", "[Rules]", "* = #a", "[Body]"}), ""},
      {"after the body", Lines({"[Body]", ";", "[Rules]", "* = #a", ";"}), ""},
      {"a longer name", Lines({"[Rules]x", "* = #a"}), "1@2 * = #a\n"},
      {"case matters", Lines({"[rules]", "* = #a"}), ""},
      {"LF line ends", LfLines({"[Rules]", "* = #a", "", "new = #b"}),
       "1@2 * = #a\n2@4 new = #b\n"},
      {"CR line ends", "[Rules]\r* = #a\r\rnew = #b\r", "1@2 * = #a\n2@4 new = #b\n"},
      {"byte-order mark", "\xEF\xBB\xBF" + Lines({"[Rules]", "* = #a"}), "1@2 * = #a\n"},
      {"no line end", "[Rules]\r\n* = #a", "1@2 * = #a\n"},
      // A line is read up to 255 characters; what follows is dropped.
      {"long line cut", Lines({"[Rules]", long_rule + "junk"}), "1@2 * = #work\n"},
      {"long line broken", Lines({"[Rules]", long_rule.substr(0, 254) + "junk"}), "error@2\n"},
      {"a broken line ends it", Lines({"[Rules]", "* = #a", "to:x", "* = #b"}),
       "1@2 * = #a\nerror@3\n"},
      {"0x1A ends the text", Lines({"[Rules]", "* = #a"}) + "\x1A" + Lines({"bad"}),
       "1@2 * = #a\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.store), c.seen) << c.name;
}

// The first message fits rules 1, 2, 3 and 4, and the order in the section decides. The last one
// is new, so it passes over "reply" and ends at "* = none", which is still a chosen rule and not
// the absence of one.
TEST(RulesSection, TheFirstMatchingRuleApplies) {
  const std::string store =
      Lines({"[Files]", "[Rules]", "to:*@list.example = lines<=4", "to:*@work.example = #work",
             "reply = #short", "* = none", "[Header]", "h", ";", "[Body]", ";", "e", ";"});
  struct Case {
    MessageContext message;
    int rule;  // 0 for none
  } cases[] = {
      {{{"dev@list.example", "ann@work.example"}, "", MessageKind::kReply}, 1},
      {{{"Ann <ann@work.example>"}, "", MessageKind::kReply}, 2},
      {{{"bob@home.example"}, "", MessageKind::kReply}, 3},
      {{{"bob@home.example"}, "", MessageKind::kNew}, 4},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.files["s"] = store;
    PendingResult result;
    int code = 0;
    TextReader reader(platform.OpenForReading("s", &code), &result);
    RuleChoice choice = ChooseRule(reader, c.message);
    EXPECT_FALSE(choice.error);
    ASSERT_TRUE(choice.rule) << c.rule;
    EXPECT_EQ(choice.rule->number, c.rule);
    EXPECT_EQ(choice.rule->line, c.rule + 2);
  }
}

// Both outcomes leave `rule` empty; only `error` tells a section without a match from one that is
// refused.
TEST(RulesSection, NoMatchIsNoRuleAndABrokenSectionChoosesNone) {
  auto choose = [](const std::string& store) {
    FakePlatform platform;
    platform.files["s"] = store;
    PendingResult result;
    int code = 0;
    TextReader reader(platform.OpenForReading("s", &code), &result);
    // The choice holds its own copy of the rule, so it stays valid after the platform and the
    // reader are gone.
    return ChooseRule(reader, MessageContext{{"ann@work.example"}, "", MessageKind::kNew});
  };
  RuleChoice no_match = choose(Lines({"[Rules]", "reply = #a", "[Header]"}));
  EXPECT_FALSE(no_match.rule);
  EXPECT_FALSE(no_match.error);
  // A match before the broken line does not count: the section as a whole is refused.
  RuleChoice broken = choose(Lines({"[Rules]", "* = #a", "* = lines<=0", "[Header]"}));
  EXPECT_FALSE(broken.rule);
  ASSERT_TRUE(broken.error);
  EXPECT_EQ(broken.error->line, 3);
  EXPECT_EQ(broken.error->problem, RuleProblem::kBadNumber);
}

// The text has no "[Rules]" line: ReadRuleLines begins with rules at once, as it does when
// ReadStoreRules has just read that line.
TEST(RulesSection, ALineRuleSetIsReadUpToTheNextSectionWhichIsLeftUnread) {
  FakePlatform platform;
  platform.files["s"] = Lines({"new = #a", "; note", "reply = #b", "[Header]", "h"});
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("s", &code), &result);
  int rules = 0;
  EXPECT_FALSE(ReadRuleLines(reader, 1, [&](const Rule&) { ++rules; }));
  EXPECT_EQ(rules, 2);
  std::string line;
  reader.ReadLine(kRuleLineLimit, &line);
  // The '[' line had to be read to be recognised, so getting it again shows that the reader was
  // set back to its start.
  EXPECT_EQ(line, "[Header]");
}

TEST(RulesSection, AFailedReadEndsTheSectionAndIsPending) {
  FakePlatform platform;
  platform.files["s"] = Lines({"[Rules]", "* = #a", "* = #b"});
  // "[Rules]" with its CR LF is 9 bytes long.
  platform.read_failures_after["s"] = 9;
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("s", &code), &result);
  ReadStoreRules(reader, [](const Rule&) {});
  // The failure is found in the result and not in the returned error, so a caller that looks only
  // at the error would take a cut section for a whole one.
  EXPECT_EQ(result.Examine(), 100);
  // The loops over lines run until AtEnd, so a failed read must make it true for them to stop.
  EXPECT_TRUE(reader.AtEnd());
}

// The span as "section_line lines end first_line" or "insert insert_at".
std::string Span(const std::string& store) {
  FakePlatform platform;
  platform.files["s"] = store;
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("s", &code), &result);
  const RulesSpan span = FindRulesSection(reader);
  // `insert_at` is shown only when there is no section, as it has no use otherwise.
  if (!span.found) return "insert " + std::to_string(span.insert_at);
  return std::to_string(span.section_line) + " " + std::to_string(span.lines) + " " +
         std::to_string(span.end) + " " + std::to_string(span.first_line);
}

// In the first row each of the two section lines takes 9 bytes with its CR LF, so the rules begin
// at 18; 8 bytes of rule and 2 of blank line put the header at 28. The byte-order mark counts in
// the offsets, which moves the section to 3. When `lines` equals `end`, as in "12 12", the section
// is there but empty.
TEST(RulesSection, FindsTheSectionThatIsRead) {
  struct Case {
    const char* name;
    std::string store;
    std::string span;
  } cases[] = {
      {"before the header", Lines({"[Files]", "[Rules]", "* = #a", "", "[Header]"}), "9 18 28 3"},
      {"up to the end", LfLines({"[Rules]", "* = #a"}), "0 8 15 2"},
      {"no line end", "[Rules]", "0 7 7 2"},
      {"byte-order mark", "\xEF\xBB\xBF" + Lines({"[Rules]", "[Body]"}), "3 12 12 2"},
      {"none: before the first section", Lines({"; mine", "[Files]", "[Header]"}), "insert 8"},
      {"none: before the header", Lines({"x=1", "[Header]", "[Rules]"}), "insert 5"},
      {"none: after the body it is text", LfLines({"[Body]", ";", "[Rules]"}), "insert 0"},
      {"no section at all", LfLines({"a", "b"}), "insert 4"},
  };
  // In the "insert" rows the offset is the first '[' line's start: 8 after "; mine", 5 after
  // "x=1", and 4, the text's end, where no line begins with '['.
  for (const Case& c : cases) EXPECT_EQ(Span(c.store), c.span) << c.name;
}

}  // namespace
}  // namespace plumo
