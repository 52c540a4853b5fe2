/*
 * Checks how a rule line is read and when a rule applies to a message. Lines go through
 * ParseRuleLine, which gives a rule, an error or neither; a parsed rule then meets a message built
 * in place in RuleMatches. Globs and bare addresses are also tested alone, the globs against a
 * slow matcher written here as a second opinion.
 */
#include "store/rules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

namespace plumo {
namespace {

// A line that fails to parse is reported here and yields an empty Rule, so the calling test can go
// on. The message may dereference the error because gtest evaluates it only when the expectation
// fails.
Rule Parsed(std::string_view line) {
  RuleLine parsed = ParseRuleLine(line, 7);
  EXPECT_FALSE(parsed.error) << line << ": problem " << static_cast<int>(parsed.error->problem);
  return parsed.rule.value_or(Rule{});
}

MessageContext Message(std::vector<std::string> to, std::string from,
                       MessageKind kind = MessageKind::kNew) {
  return MessageContext{std::move(to), std::move(from), kind};
}

TEST(Rules, CommentsAndBlankLinesAreNeitherRulesNorErrors) {
  for (std::string_view line : {"", "   \t", ";", "; to:x = y", ";[Header]"}) {
    RuleLine parsed = ParseRuleLine(line, 3);
    EXPECT_FALSE(parsed.rule) << line;
    EXPECT_FALSE(parsed.error) << line;
  }
}

TEST(Rules, ActionsAreFilterWordsOrNone) {
  Rule rule = Parsed("  to:*@work.example   =  #work -#offensive lines<=4  ");
  EXPECT_EQ(rule.line, 7);
  EXPECT_EQ(rule.text, "to:*@work.example   =  #work -#offensive lines<=4");
  EXPECT_FALSE(rule.none);
  EXPECT_EQ(rule.filter, (EntryFilter{{"work"}, {"offensive"}, 4}));
  EXPECT_TRUE(Parsed("from:me@home.example = none").none);
  // The '=' with a blank beside it parts the line; without one, the first.
  EXPECT_EQ(Parsed("*=lines<=4").filter.max_lines, 4);
  EXPECT_EQ(Parsed("*= lines<=4").filter.max_lines, 4);
  Rule equals_in_pattern = Parsed("to:a=b@x.example = #list");
  ASSERT_EQ(equals_in_pattern.condition.size(), 1u);
  EXPECT_EQ(equals_in_pattern.condition[0].glob, "a=b@x.example");
}

// The expected word is the one at fault, as written, or empty when the line lacks a whole part. In
// "* = #work, #home" the comma stays in the word "#work," and spoils that tag. A blank before ';'
// makes the line no comment but a rule without '='.
TEST(Rules, BrokenLinesNameTheirLineAndWhatIsWrong) {
  struct Case {
    std::string_view line;
    RuleProblem problem;
    std::string_view word;
  } cases[] = {
      {"to:*@x", RuleProblem::kNoEquals, ""},
      {"[Header]", RuleProblem::kNoEquals, ""},
      {" ; comment after a blank", RuleProblem::kNoEquals, ""},
      {" = #work", RuleProblem::kNoCondition, ""},
      {"To:*@x = #work", RuleProblem::kBadCondition, "To:*@x"},
      {"to:*@x cc:*@y = #work", RuleProblem::kBadCondition, "cc:*@y"},
      {"NEW = #work", RuleProblem::kBadCondition, "NEW"},
      {"to: = #work", RuleProblem::kEmptyPattern, "to:"},
      {"from: = #work", RuleProblem::kEmptyPattern, "from:"},
      {"* =", RuleProblem::kNoAction, ""},
      {"* =   ", RuleProblem::kNoAction, ""},
      {"* = none #work", RuleProblem::kNoneWithOthers, "none"},
      {"* = work", RuleProblem::kBadAction, "work"},
      {"* = #work, #home", RuleProblem::kBadTag, "#work,"},
      {"* = -#", RuleProblem::kBadTag, "-#"},
      {"* = lines<=0", RuleProblem::kBadNumber, "lines<=0"},
      {"* = lines<=four", RuleProblem::kBadNumber, "lines<=four"},
  };
  for (const Case& c : cases) {
    RuleLine parsed = ParseRuleLine(c.line, 12);
    EXPECT_FALSE(parsed.rule) << c.line;
    ASSERT_TRUE(parsed.error) << c.line;
    EXPECT_EQ(parsed.error->line, 12) << c.line;
    EXPECT_EQ(parsed.error->problem, c.problem) << c.line;
    EXPECT_EQ(parsed.error->word, c.word) << c.line;
  }
}

TEST(Rules, GlobsMatchWholeAddressesWithoutCase) {
  struct Case {
    std::string_view glob;
    std::string_view address;
    bool matches;
  } cases[] = {
      {"*@work.example", "ann@work.example", true},
      {"*@work.example", "Ann@WORK.Example", true},
      {"*@WORK.example", "ann@work.example", true},
      {"*@work.example", "ann@work.example.org", false},
      {"work.example", "ann@work.example", false},
      {"ann@*", "ann@x", true},
      {"ann@*", "joann@x", false},
      {"a?n@x", "ann@x", true},
      {"a?n@x", "an@x", false},
      {"a?@x", "a\xC3\xA9@x", true},
      {"a??@x", "a\xC3\xA9@x", false},
      {"*", "", true},
      {"", "", true},
      {"*a*b*c*", "xaybzc", true},
      {"*a*b*c*", "xaybz", false},
      {"**@x", "@x", true},
      {"list-*@lists.example", "list-dev@lists.example", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlobMatches(c.glob, c.address), c.matches) << c.glob << " " << c.address;
  }
  // Going back to the latest '*' only: a long address that almost matches is quick.
  EXPECT_FALSE(GlobMatches("*a*a*a*a*a*b", std::string(100000, 'a')));
}

// The same matching written plainly, by trying every split: exponential, for short
// texts only.
bool SlowGlobMatches(std::string_view glob, std::string_view address) {
  // With the glob used up, any address text left over is a mismatch, which makes the match cover
  // the whole address.
  if (glob.empty()) return address.empty();
  if (glob[0] == '*') {
    // The bound is inclusive so that '*' can take the whole rest: for "*" and "ab", skips 0 and 1
    // leave text over and skip 2 matches.
    for (size_t skip = 0; skip <= address.size(); ++skip) {
      if (SlowGlobMatches(glob.substr(1), address.substr(skip))) return true;
    }
    return false;
  }
  if (address.empty()) return false;
  // The casts matter because std::tolower is undefined for a negative char other than EOF. A '?'
  // takes one byte here.
  const bool same = glob[0] == '?' || std::tolower(static_cast<unsigned char>(glob[0])) ==
                                          std::tolower(static_cast<unsigned char>(address[0]));
  return same && SlowGlobMatches(glob.substr(1), address.substr(1));
}

TEST(Rules, GlobsAgreeWithTryingEverySplit) {
  std::mt19937 random(31);
  auto text = [&random](std::string_view bytes, size_t longest) {
    std::string made(random() % (longest + 1), ' ');
    for (char& c : made) c = bytes[random() % bytes.size()];
    return made;
  };
  for (int run = 0; run < 20000; ++run) {
    const std::string glob = text("ab*?A@", 7);
    // The address alphabet is ASCII, where a byte and a character are the same, so '?' means the
    // same to both matchers; the short lengths keep the exponential one affordable.
    const std::string address = text("abAB@", 9);
    EXPECT_EQ(GlobMatches(glob, address), SlowGlobMatches(glob, address)) << glob << " " << address;
  }
}

// A '<' within the quoted name does not start the address, blanks inside the brackets are dropped,
// and a bracket left open leaves the text as it was.
TEST(Rules, AnAddressWithANameIsMatchedByWhatIsInsideItsAngleBrackets) {
  EXPECT_EQ(BareAddress("Ann Example <ann@work.example>"), "ann@work.example");
  EXPECT_EQ(BareAddress("  ann@work.example "), "ann@work.example");
  EXPECT_EQ(BareAddress("\"a <b\" < ann@x >"), "ann@x");
  EXPECT_EQ(BareAddress("Ann <ann@x"), "Ann <ann@x");
  EXPECT_EQ(BareAddress("<>"), "");
}

TEST(Rules, EveryConditionWordMustMatch) {
  // Two recipients, so that a to: word is seen to match when just one of them fits:
  // "to:*@home.example" holds through Bob alone.
  const MessageContext reply = Message({"Bob <bob@home.example>", "ann@work.example"},
                                       "me@work.example", MessageKind::kReply);
  struct Case {
    std::string_view line;
    bool matches;
  } cases[] = {
      {"* = #a", true},
      {"to:ann@work.example = #a", true},
      {"to:*@home.example = #a", true},
      {"to:*@list.example = #a", false},
      {"from:*@work.example = #a", true},
      {"from:*@home.example = #a", false},
      {"reply = #a", true},
      {"new = #a", false},
      {"forward = #a", false},
      {"to:*@home.example reply = #a", true},
      {"to:*@home.example new = #a", false},
      {"reply forward = #a", false},
      {"to:*@work.example from:me@* * = none", true},
  };
  for (const Case& c : cases) EXPECT_EQ(RuleMatches(Parsed(c.line), reply), c.matches) << c.line;
  // No address matches no pattern, not even '*'.
  EXPECT_FALSE(RuleMatches(Parsed("from:* = #a"), Message({}, "")));
  // The glob "*" does match an empty text, so it is RuleMatches that has to rule out addresses
  // that are empty or blank.
  EXPECT_FALSE(RuleMatches(Parsed("to:* = #a"), Message({"", " "}, "me@x")));
  EXPECT_TRUE(RuleMatches(Parsed("new = #a"), Message({}, "")));
}

}  // namespace
}  // namespace plumo
