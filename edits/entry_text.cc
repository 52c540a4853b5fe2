/*
 * Judges lines one after another and returns at the first refusal, so the verdict then holds one
 * reason and only the warnings of the lines before it.
 */
#include "edits/entry_text.h"

#include "edits/input_lines.h"
#include "edits/messages.h"
#include "store/line_rules.h"
#include "store/utf8.h"

namespace plumo {

TextVerdict JudgeLines(const std::vector<std::string>& lines, int64_t first_number, TextKind kind,
                       bool may_hold_controls) {
  TextVerdict verdict;
  if (lines.empty() && kind == TextKind::kEntry) {
    verdict.refusal = message::NoLines();
    return verdict;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int64_t number = first_number + static_cast<int64_t>(i);
    // The order decides the reason: a line that starts with ';' and is too long as well is told as
    // a separator.
    if (IsSeparator(line)) {
      verdict.refusal = message::LineIsSeparator(number, kind == TextKind::kHeader);
    } else if (may_hold_controls && line.find('\x1A') != std::string::npos) {
      verdict.refusal = message::LineHoldsEndOfText(number);
    } else if (line.size() > kLongestInputLine) {
      verdict.refusal = message::LineTooLong(number, kLongestInputLine);
    }
    if (verdict.refusal) return verdict;
    // A line has no more characters than bytes: most are not counted.
    size_t characters = 0;
    // 81 two-byte characters are 162 bytes, so they are counted here, but come to 81 and draw no
    // warning.
    if (line.size() > kSignatureLineLimit) PrefixLength(line, SIZE_MAX, &characters);
    if (characters > kSignatureLineLimit) {
      verdict.warnings.push_back(message::LineCut(number, characters, kSignatureLineLimit));
    }
  }
  return verdict;
}

}  // namespace plumo
