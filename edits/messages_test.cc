/*
 * Compares finished message texts and failure records with literal expectations, with no files or
 * store involved. One test runs a table of counts through the summary, warning and check builders,
 * where nouns and verbs must change between one and the other numbers. The other builds failures
 * through each route and checks the exit status and whether their text is to be shown.
 */
#include "edits/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace plumo::message {
namespace {

// The last argument of SigsTooSmall is printed as given, not worked out from the first two: (0, 1,
// 0) must yield "0 of them are", although 1 - 0 would be 1. ImportSummary without a third argument
// takes 0 overstrike runs and must leave out the whole "dropped" clause.
TEST(Messages, CountsOfZeroOneAndTwoAgreeWithTheirNouns) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {CheckSummary(0, 2), "0 errors, 2 warnings.\n"},
      {CheckSummary(1, 1), "1 error, 1 warning.\n"},
      {CheckSummary(2, 0), "2 errors, 0 warnings.\n"},
      {ImportSummary(0, 1), "plumo-edit: imported 0 entries, skipped 1.\n"},
      {ImportSummary(1, 0), "plumo-edit: imported 1 entry, skipped 0.\n"},
      {ImportSummary(2, 2), "plumo-edit: imported 2 entries, skipped 2.\n"},
      {ImportSummary(3, 0, 1),
       "plumo-edit: imported 3 entries, skipped 0; dropped 1 overstrike run (underlining or bold "
       "for terminals), keeping the letters.\n"},
      {ExportAmbiguous(1),
       "plumo-edit: warning: 1 entry holds a line that is only \"%\"; "
       "fortune takes it for the end of the entry.\n"},
      {ExportAmbiguous(2),
       "plumo-edit: warning: 2 entries hold a line that is only \"%\"; "
       "fortune takes it for the end of the entry.\n"},
      {check::SigsTooSmall(0, 1, 0).what,
       "Sigs is 0 but the body closes 1 entry: 0 of them are never drawn"},
      {check::SigsTooSmall(1, 2, 1).what,
       "Sigs is 1 but the body closes 2 entries: 1 of them is never drawn"},
      {check::SigsTooSmall(1, 3, 2).what,
       "Sigs is 1 but the body closes 3 entries: 2 of them are never drawn"},
      {check::SigsWrong("-1", 1).what,
       "Sigs is -1 but the body closes 1 entry: plumo counts them itself on every start"},
      {check::SigsWrong("x", 0).what,
       "Sigs is x but the body closes 0 entries: plumo counts them itself on every start"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

// The command line ends with the status and shows the text that the kind says.
TEST(Messages, EachKindOfFailureEndsWithItsStatus) {
  using Kind = EditFailure::Kind;
  // ReadFailed returns a plain string, which EditFailure's implicit constructor turns into a
  // failure of kind kFailed, so that row covers the default kind with status 1.
  const struct {
    EditFailure failure;
    int status;
    bool shown;
  } cases[] = {
      {EditFailure::HelpShown(), 0, false},
      {EditFailure::Findings(), 1, false},
      {UsageFailure("ERROR", "USAGE"), 2, true},
      {StoreChangedFailure("/home/user/Plumo.ini"), 1, true},
      {ReadFailed("/home/user/Plumo.ini", 5), 1, true},
  };
  // The text is streamed only to identify the row when a check fails; for help and findings it is
  // empty.
  for (const auto& c : cases) {
    EXPECT_EQ(c.failure.exit_status(), c.status) << c.failure.text;
    EXPECT_EQ(c.failure.has_text(), c.shown) << c.failure.text;
  }
  // The failure builders must carry the same text as the string builders, so that callers can
  // branch on the kind without the wording differing.
  EXPECT_EQ(UsageFailure("ERROR", "USAGE").kind, Kind::kUsage);
  EXPECT_EQ(UsageFailure("ERROR", "USAGE").text, Usage("ERROR", "USAGE"));
  EXPECT_EQ(StoreChangedFailure("/a/P.ini").kind, Kind::kStoreChanged);
  EXPECT_EQ(StoreChangedFailure("/a/P.ini").text, StoreChanged("/a/P.ini"));
  EXPECT_EQ(EditFailure(ReadFailed("/a/P.ini", 5)).kind, Kind::kFailed);
}

}  // namespace
}  // namespace plumo::message
