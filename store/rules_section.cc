/*
 * Walks a store's text forward, line by line, to hand out its rules, to find the bytes they occupy
 * or to choose one for a message. The store scans count lines from 1, so they need a reader that
 * stands at the start. ReadStoreRules and FindRulesSection must stop at the same lines, or an edit
 * would replace other text than what is read as rules.
 */
#include "store/rules_section.h"

#include <string>

#include "store/line_rules.h"

namespace plumo {

std::optional<RuleError> ReadRuleLines(TextReader& lines, int64_t line_number,
                                       const std::function<void(const Rule&)>& rule) {
  std::string line;
  int number = 0;
  for (; !lines.AtEnd(); ++line_number) {
    // Taken before the read, so that a '[' line can be given back.
    const uint64_t start = lines.Tell();
    lines.ReadLine(kRuleLineLimit, &line);
    if (BeginsWith(line, "[")) {
      lines.Seek(start);
      break;
    }
    RuleLine parsed = ParseRuleLine(line, line_number);
    // Rules above the broken line have already gone to `rule`; a caller that refuses the section
    // must drop them itself.
    if (parsed.error) return parsed.error;
    if (!parsed.rule) continue;
    parsed.rule->number = ++number;
    rule(*parsed.rule);
  }
  return std::nullopt;
}

std::optional<RuleError> ReadStoreRules(TextReader& store,
                                        const std::function<void(const Rule&)>& rule) {
  std::string line;
  for (int64_t line_number = 1; !store.AtEnd(); ++line_number) {
    store.ReadLine(kRuleLineLimit, &line);
    if (BeginsWith(line, kHeaderLine) || BeginsWith(line, kBodyLine)) break;
    if (BeginsWith(line, kRulesLine)) return ReadRuleLines(store, line_number + 1, rule);
  }
  return std::nullopt;
}

RulesSpan FindRulesSection(TextReader& store) {
  RulesSpan span;
  std::string line;
  bool insert_found = false;
  int64_t line_number = 1;
  for (; !store.AtEnd(); ++line_number) {
    const uint64_t start = store.Tell();
    store.ReadLine(kRuleLineLimit, &line);
    if (span.found) {
      if (BeginsWith(line, "[")) {
        span.end = start;
        return span;
      }
      continue;
    }
    if (BeginsWith(line, "[") && !insert_found) {
      insert_found = true;
      // Noted before the header and body test, since either line may itself be the place to
      // insert.
      span.insert_at = start;
    }
    if (BeginsWith(line, kHeaderLine) || BeginsWith(line, kBodyLine)) return span;
    if (BeginsWith(line, kRulesLine)) {
      span.found = true;
      span.section_line = start;
      span.lines = store.Tell();
      span.first_line = line_number + 1;
    }
  }
  span.end = store.Tell();
  if (!insert_found) span.insert_at = store.Tell();
  return span;
}

RuleChoice ChooseRule(TextReader& store, const MessageContext& message) {
  RuleChoice choice;
  choice.error = ReadStoreRules(store, [&](const Rule& rule) {
    // Keeps reading after a match, because a broken line further down still voids the choice.
    if (!choice.rule && RuleMatches(rule, message)) choice.rule = rule;
  });
  if (choice.error) choice.rule.reset();
  return choice;
}

}  // namespace plumo
