#ifndef PLUMO_STORE_RULES_H_
#define PLUMO_STORE_RULES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/filter_words.h"

namespace plumo {

// A line of the [Rules] section: "CONDITION = ACTION", for instance
// "to:*@work.example reply = #work -#offensive". Every word of the condition must match
// the message; the action is the filter's words, or "none" for no signature at all.

enum class MessageKind { kNew, kReply, kForward };

// What a rule is matched against. Addresses may be given as "Name <a@b>".
struct MessageContext {
  std::vector<std::string> to;  // the To and Cc addresses
  std::string from;
  MessageKind kind = MessageKind::kNew;
};

struct ConditionWord {
  enum class Type { kTo, kFrom, kKind, kEvery };
  Type type = Type::kEvery;
  std::string glob;  // for kTo and kFrom
  MessageKind kind = MessageKind::kNew;
};

struct Rule {
  int number = 0;    // from 1, in the section's order; set by the section's reader
  int64_t line = 0;  // the line it stands on, from 1
  std::string text;  // as written, without the blanks around it
  std::vector<ConditionWord> condition;
  bool none = false;  // no signature at all
  EntryFilter filter;
};

enum class RuleProblem {
  kNoEquals,        // no '=' between a condition and an action
  kNoCondition,     // nothing before the '='
  kBadCondition,    // a word that is no condition word
  kEmptyPattern,    // "to:" or "from:" and no pattern
  kNoAction,        // nothing after the '='
  kNoneWithOthers,  // "none" beside other words
  kBadAction,       // a word that is no filter word
  kBadTag,          // "#" or "-#" and no tag name
  kBadNumber,       // "lines<=" and no number from 1 to kMostLines
};
struct RuleError {
  int64_t line = 0;
  RuleProblem problem = RuleProblem::kNoEquals;
  std::string word;  // the word at fault, where there is one
};

// One line of the section. A blank line, or one that starts with ';', is a comment:
// neither a rule nor an error.
struct RuleLine {
  std::optional<Rule> rule;
  std::optional<RuleError> error;
};
RuleLine ParseRuleLine(std::string_view line, int64_t line_number);

// Whether `address` as a whole matches `glob`, where '*' is any run of characters and
// '?' one; ASCII letters compare without regard to case.
bool GlobMatches(std::string_view glob, std::string_view address);

// The address itself: the part inside the angle brackets of "Name <a@b>", else the
// whole text, without blanks around it.
std::string_view BareAddress(std::string_view address);

// An absent (empty) address matches no pattern.
bool RuleMatches(const Rule& rule, const MessageContext& message);

}  // namespace plumo

#endif  // PLUMO_STORE_RULES_H_
