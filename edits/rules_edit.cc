/*
 * Finds, reads, judges and replaces a store's rule lines by byte offset. FindRules scans the text
 * from its start and yields a RulesSpan, and both reading and replacing take their offsets from
 * it. Replacing streams the store through a StoreRewrite, copying what lies around the section.
 * JudgeRuleLines touches no store, and ReplaceRules does not call it, so the caller must.
 */
#include "edits/rules_edit.h"

#include "edits/store_rewrite.h"
#include "platform/copy_range.h"
#include "store/line_rules.h"
#include "store/utf8.h"

namespace plumo {

std::optional<EditFailure> FindRules(OpenedStore& store, RulesSpan* span) {
  // The handle is shared, and an earlier use may have left it anywhere.
  if (int code = store.file->Seek(0)) return message::ReadFailed(store.path, code);
  PendingResult result;
  // Borrowed, since callers go on using store.file after this reader is closed.
  TextReader reader(std::make_unique<BorrowedFile>(store.file.get()), &result);
  *span = FindRulesSection(reader);
  reader.Close();
  // The span counts only once this has passed; a failed read may have cut the search short.
  if (int code = result.Examine()) return message::ReadFailed(store.path, code);
  return std::nullopt;
}

std::optional<EditFailure> ReadRulesText(OpenedStore& store, std::string* text) {
  text->clear();
  RulesSpan span;
  if (auto failure = FindRules(store, &span)) return failure;
  if (!span.found) return std::nullopt;
  if (int code = store.file->Seek(span.lines)) return message::ReadFailed(store.path, code);
  CopiedRange copied = CopyRange(*store.file, span.end - span.lines,
                                 [text](std::string_view piece) { text->append(piece); });
  if (copied.code) return message::ReadFailed(store.path, copied.code);
  return std::nullopt;
}

// Stops at the first bad line. Length is judged before the rule is parsed, so an overlong line is
// refused for its length whatever it says.
std::optional<std::string> JudgeRuleLines(const std::vector<std::string>& lines) {
  int64_t number = 0;
  for (const std::string& line : lines) {
    ++number;
    if (line.find('\x1A') != std::string::npos) return message::LineHoldsEndOfText(number);
    if (BeginsWith(line, "[")) return message::RuleLineOpensSection(number);
    size_t characters = 0;
    // Counts characters, not bytes, so letters of several bytes do not use up the limit sooner.
    PrefixLength(line, SIZE_MAX, &characters);
    if (characters > kRuleLineLimit) return message::RuleLineTooLong(number, kRuleLineLimit);
    RuleLine parsed = ParseRuleLine(line, number);
    if (parsed.error) return message::RuleProblemText(*parsed.error);
  }
  return std::nullopt;
}

std::optional<EditFailure> ReplaceRules(FileSystem& files, OpenedStore& store,
                                        const std::vector<std::string>& lines) {
  RulesSpan span;
  if (auto failure = FindRules(store, &span)) return failure;
  // Nothing to remove, so the store is not rewritten at all.
  if (!span.found && lines.empty()) return std::nullopt;
  StoreRewrite rewrite(files, store);
  if (auto failure = rewrite.Begin()) return failure;
  if (lines.empty()) {
    rewrite.Copy(0, span.section_line);
    rewrite.CopyToEnd(span.end);
    return rewrite.Commit();
  }
  // An existing section keeps its own \"[Rules]\" line, and copying resumes at its end. A new one
  // goes in at insert_at, where copying also resumes, so no byte is dropped.
  const uint64_t from = span.found ? span.lines : span.insert_at;
  rewrite.Copy(0, from);
  // Before a section line, what was copied ends a line already (or is a byte-order mark);
  // at the end of the text, its last line may have no line end.
  if (span.found || from >= store.map.text_end) rewrite.StartLine();
  if (!span.found) rewrite.Line(kRulesLine);
  for (const std::string& line : lines) rewrite.Line(line);
  rewrite.CopyToEnd(span.found ? span.end : span.insert_at);
  return rewrite.Commit();
}

}  // namespace plumo
