/*
 * Parses a rule line into condition and action, and tests parsed rules against a message. Parsing
 * splits the line at one '=', cuts both sides into words at blanks and stops at the first problem
 * it finds, which it returns with the line number and, where there is one, the word. Matching asks
 * every condition word in turn, and addresses are stripped to their bare form before the glob is
 * tried. Parsed rules own their strings, so they outlive the line they came from.
 */
#include "store/rules.h"

#include "store/line_rules.h"
#include "store/utf8.h"

namespace plumo {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Runs of blanks give no empty words. The words are views into `text` and last only as long as its
// storage.
std::vector<std::string_view> WordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    if (IsBlank(text[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// The '=' between condition and action: the first with a blank beside it, so that a
// pattern may hold one ("to:a=b@x = #work"), else the first ("*=lines<=4").
size_t EqualsSign(std::string_view line) {
  // In "to:a=b@x = #work" the '=' at 4 has no blank beside it and is passed over; the one at 9 is
  // taken.
  for (size_t at = line.find('='); at != std::string_view::npos; at = line.find('=', at + 1)) {
    const bool blank_before = at > 0 && IsBlank(line[at - 1]);
    const bool blank_after = at + 1 < line.size() && IsBlank(line[at + 1]);
    if (blank_before || blank_after) return at;
  }
  return line.find('=');
}

RuleLine Broken(int64_t line, RuleProblem problem, std::string_view word = {}) {
  return RuleLine{std::nullopt, RuleError{line, problem, std::string(word)}};
}

std::optional<ConditionWord> KindWord(std::string_view word) {
  ConditionWord kind{ConditionWord::Type::kKind, {}, MessageKind::kNew};
  if (word == "new") return kind;
  if (word == "reply")
    kind.kind = MessageKind::kReply;
  else if (word == "forward")
    kind.kind = MessageKind::kForward;
  else
    return std::nullopt;
  return kind;
}

// Adds a condition word to *rule; the problem when it is none.
std::optional<RuleProblem> AddConditionWord(std::string_view word, Rule* rule) {
  using Type = ConditionWord::Type;
  // The prefixes are tried before the whole words, so a word that starts with one ends here,
  // either as a pattern or as kEmptyPattern.
  for (auto [prefix, type] : {std::pair{std::string_view("to:"), Type::kTo},
                              std::pair{std::string_view("from:"), Type::kFrom}}) {
    if (!word.starts_with(prefix)) continue;
    if (word.size() == prefix.size()) return RuleProblem::kEmptyPattern;
    // The message kind is only filler here: WordMatches reads it for kKind alone.
    rule->condition.push_back({type, std::string(word.substr(prefix.size())), MessageKind::kNew});
    return std::nullopt;
  }
  if (word == "*") {
    rule->condition.push_back({Type::kEvery, {}, MessageKind::kNew});
    return std::nullopt;
  }
  if (std::optional<ConditionWord> kind = KindWord(word)) {
    rule->condition.push_back(*kind);
    return std::nullopt;
  }
  return RuleProblem::kBadCondition;
}

RuleProblem ProblemOf(FilterWordProblem problem) {
  switch (problem) {
    case FilterWordProblem::kBadTag:
      return RuleProblem::kBadTag;
    case FilterWordProblem::kBadNumber:
      return RuleProblem::kBadNumber;
    // Also takes in kNone, which the caller rules out before it calls.
    default:
      return RuleProblem::kBadAction;
  }
}

bool AddressMatches(std::string_view glob, std::string_view address) {
  address = BareAddress(address);
  // The test for empty is needed because "*" matches empty text: without it "from:*" would hold
  // for a message that has no sender.
  return !address.empty() && GlobMatches(glob, address);
}

bool WordMatches(const ConditionWord& word, const MessageContext& message) {
  switch (word.type) {
    case ConditionWord::Type::kTo:
      // One matching recipient is enough, and no recipients means no match. Two "to:" words in a
      // rule may be met by two different recipients.
      for (const std::string& to : message.to) {
        if (AddressMatches(word.glob, to)) return true;
      }
      return false;
    case ConditionWord::Type::kFrom:
      return AddressMatches(word.glob, message.from);
    case ConditionWord::Type::kKind:
      return word.kind == message.kind;
    case ConditionWord::Type::kEvery:
      return true;
  }
  return false;
}

}  // namespace

// A comment line gives an empty RuleLine, otherwise exactly one of rule and error is set. The
// condition is checked before the action, so a line with faults on both sides reports the
// condition's.
RuleLine ParseRuleLine(std::string_view line, int64_t line_number) {
  if (IsSeparator(line) || Trimmed(line).empty()) return {};
  const size_t equals = EqualsSign(line);
  if (equals == std::string_view::npos) return Broken(line_number, RuleProblem::kNoEquals);
  Rule rule;
  rule.line = line_number;
  rule.text = Trimmed(line);
  const std::vector<std::string_view> condition = WordsOf(line.substr(0, equals));
  if (condition.empty()) return Broken(line_number, RuleProblem::kNoCondition);
  for (std::string_view word : condition) {
    if (std::optional<RuleProblem> problem = AddConditionWord(word, &rule)) {
      return Broken(line_number, *problem, word);
    }
  }
  const std::vector<std::string_view> action = WordsOf(line.substr(equals + 1));
  if (action.empty()) return Broken(line_number, RuleProblem::kNoAction);
  // "none" is looked for before any filter word is parsed, so "none" beside a broken word is
  // reported as kNoneWithOthers and not as that word's own problem.
  for (std::string_view word : action) {
    if (word != "none") continue;
    if (action.size() > 1) return Broken(line_number, RuleProblem::kNoneWithOthers, word);
    rule.none = true;
    return RuleLine{std::move(rule), std::nullopt};
  }
  for (std::string_view word : action) {
    // Each call adds to the same filter, so the words build it up together.
    FilterWordError error = AddFilterWord(word, &rule.filter);
    if (error.problem != FilterWordProblem::kNone) {
      return Broken(line_number, ProblemOf(error.problem), word);
    }
  }
  return RuleLine{std::move(rule), std::nullopt};
}

bool GlobMatches(std::string_view glob, std::string_view address) {
  // Greedy, going back only to the latest '*': linear in practice, never worse than
  // the product of the two lengths.
  size_t g = 0, a = 0;
  // `star` is the latest '*' in the glob, `star_at` the place in the address where the run it
  // takes ends for now.
  size_t star = std::string_view::npos, star_at = 0;
  // A step over the address passes one character, so that '?' takes a whole one.
  auto step = [&address](size_t at) { return at + CharacterLength(address.substr(at)); };
  while (a < address.size()) {
    if (g < glob.size() && glob[g] == '?') {
      ++g;
      a = step(a);
    } else if (g < glob.size() && glob[g] != '*' && Lower(glob[g]) == Lower(address[a])) {
      ++g;
      ++a;
    } else if (g < glob.size() && glob[g] == '*') {
      // The '*' first takes nothing. Only a later mismatch makes its run longer.
      star = g++;
      star_at = a;
    } else if (star != std::string_view::npos) {
      // Lets the '*' take one more character and tries the rest of the glob again. For "*@b" and
      // "a@x@b" the run grows from 0 to 3 characters: the '@' at 1 fits but 'x' is no 'b', then
      // the '@' at 3 fits and so does the end.
      g = star + 1;
      a = star_at = step(star_at);
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  // With the address used up, what is left of the glob may only be stars: "a*" matches "a", "a?"
  // does not.
  return g == glob.size();
}

std::string_view BareAddress(std::string_view address) {
  address = Trimmed(address);
  // The last '<' counts, so a name may hold one itself. Without a '>' after it the whole text is
  // kept, and "<>" gives an empty address.
  const size_t open = address.rfind('<');
  if (open == std::string_view::npos) return address;
  const size_t close = address.find('>', open);
  if (close == std::string_view::npos) return address;
  return Trimmed(address.substr(open + 1, close - open - 1));
}

// An empty condition would match every message; ParseRuleLine refuses such a line, so parsed rules
// have at least one word.
bool RuleMatches(const Rule& rule, const MessageContext& message) {
  for (const ConditionWord& word : rule.condition) {
    if (!WordMatches(word, message)) return false;
  }
  return true;
}

}  // namespace plumo
