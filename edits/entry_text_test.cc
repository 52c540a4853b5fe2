/*
 * Holds JudgeLines to its refusals, by a part of each message, and to its warning about cut lines,
 * by the whole text.
 */
#include "edits/entry_text.h"

#include <gtest/gtest.h>

#include "edits/input_lines.h"

namespace plumo {
namespace {

TEST(EntryText, RefusesWhatWouldBreakTheStoreWithTheLineNumber) {
  struct Case {
    std::vector<std::string> lines;
    TextKind kind;
    const char* refusal;  // a part of it, or null when accepted
  } cases[] = {
      {{"fine", "; closes the entry"}, TextKind::kEntry, "line 12 begins with ';'"},
      {{";"}, TextKind::kHeader, "would end the header"},
      {{"a",
        "b\x1A"
        "c"},
       TextKind::kEntry,
       "line 12 holds a 0x1A byte"},
      {{}, TextKind::kEntry, "the entry has no line"},
      {{}, TextKind::kHeader, nullptr},
      {{""}, TextKind::kEntry, nullptr},
      {{" ; indented", "[Body]", "% not alone"}, TextKind::kEntry, nullptr},
      {{"x", std::string(kLongestInputLine + 1, 'y')}, TextKind::kEntry, "line 12 is longer than"},
  };
  for (const Case& c : cases) {
    TextVerdict verdict = JudgeLines(c.lines, 11, c.kind);
    if (c.refusal) {
      ASSERT_TRUE(verdict.refusal) << c.refusal;
      EXPECT_NE(verdict.refusal->find(c.refusal), std::string::npos) << *verdict.refusal;
    } else {
      EXPECT_EQ(verdict.refusal, std::nullopt);
    }
  }
}

TEST(EntryText, LinePlumoCutsIsAcceptedWithAWarning) {
  // 81 characters are kept whole; a UTF-8 character counts as one.
  std::string umlauts;
  // Each character takes two bytes: 162 bytes in all, past the limit of 81 if bytes were what
  // counted.
  for (int i = 0; i < 81; ++i) umlauts += "\xC3\xBC";
  TextVerdict verdict = JudgeLines({umlauts, std::string(82, 'x')}, 1, TextKind::kEntry);
  EXPECT_EQ(verdict.refusal, std::nullopt);
  ASSERT_EQ(verdict.warnings.size(), 1u);
  EXPECT_EQ(verdict.warnings[0], "line 2 has 82 characters; plumo cuts it after 81");
}

}  // namespace
}  // namespace plumo
