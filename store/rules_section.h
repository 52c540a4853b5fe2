#ifndef PLUMO_STORE_RULES_SECTION_H_
#define PLUMO_STORE_RULES_SECTION_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "store/rules.h"
#include "store/text_reader.h"

namespace plumo {

// The [Rules] section stands before [Header]. Readers that do not know it pass over it:
// the section scan looks for [Header], the profile functions only in [Files].
inline constexpr std::string_view kRulesLine = "[Rules]";
inline constexpr size_t kRuleLineLimit = 255;

// Reads rule lines from where `lines` stands up to the next line that starts with '[',
// which is left unread, or the end of the text; `line_number` is the number of the first
// line read. Calls `rule` for each rule in order, numbered from 1. Stops at the first
// broken line and returns its error. A failed read ends the text and is pending in the
// reader's result, which the caller examines before it trusts the rules.
std::optional<RuleError> ReadRuleLines(TextReader& lines, int64_t line_number,
                                       const std::function<void(const Rule&)>& rule);

// Reads the rules of the first "[Rules]" section that stands before "[Header]" and
// "[Body]", from the store's start, in constant memory; a store without one has none.
std::optional<RuleError> ReadStoreRules(TextReader& store,
                                        const std::function<void(const Rule&)>& rule);

// Where the section that ReadStoreRules reads lies, as byte offsets, for an edit that
// replaces it. Without one, `insert_at` is where a new one goes: the start of the first
// line that begins with '[' (so before [Header] and [Body] whatever order the sections
// come in, and after any comment lines that open the store), or the end of the text.
struct RulesSpan {
  bool found = false;
  uint64_t section_line = 0;  // the start of the "[Rules]" line
  uint64_t lines = 0;         // the start of the line after it
  uint64_t end = 0;           // the start of the next line that begins with '[', or the text's end
  int64_t first_line = 0;     // the number of the line at `lines`, from 1
  uint64_t insert_at = 0;
};
RulesSpan FindRulesSection(TextReader& store);

// The first rule that matches the message, or none; nullopt `rule` and an error when the
// section cannot be read, since then no rule can be trusted.
struct RuleChoice {
  std::optional<Rule> rule;
  std::optional<RuleError> error;
};
RuleChoice ChooseRule(TextReader& store, const MessageContext& message);

}  // namespace plumo

#endif  // PLUMO_STORE_RULES_SECTION_H_
