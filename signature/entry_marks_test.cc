#include "signature/entry_marks.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

// Entry n begins at byte 10 n in these tests.
EntryMarks NotedUpTo(int64_t last) {
  EntryMarks marks;
  for (int64_t entry = 0; entry <= last; entry = marks.NextToNote(entry)) {
    marks.Note(entry, static_cast<uint64_t>(entry) * 10);
  }
  return marks;
}

TEST(EntryMarks, GivesTheLastMarkAtOrBeforeAnEntry) {
  EntryMarks marks = NotedUpTo(100);
  EXPECT_EQ(marks.spacing(), EntryMarks::kFirstSpacing);
  EXPECT_FALSE(marks.AtOrBefore(EntryMarks::kFirstSpacing - 1));
  for (int64_t entry : {16, 17, 31, 32, 95, 96, 1000}) {
    SCOPED_TRACE(entry);
    std::optional<EntryMarks::Mark> mark = marks.AtOrBefore(entry);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->entry, std::min<int64_t>(entry, 96) / 16 * 16);
    EXPECT_EQ(mark->offset, static_cast<uint64_t>(mark->entry) * 10);
  }
}

TEST(EntryMarks, StaySpreadOverAllThatWasNoted) {
  // However far a pass reads, the gap before any entry read stays a small part of it.
  for (int64_t last : {1024, 1040, 100000, 10000000}) {
    SCOPED_TRACE(last);
    EntryMarks marks = NotedUpTo(last);
    EXPECT_LE(marks.spacing() * int64_t{EntryMarks::kCapacity}, 2 * last + 2 * marks.spacing());
    for (int64_t entry = marks.spacing(); entry <= last; entry += last / 97 + 1) {
      std::optional<EntryMarks::Mark> mark = marks.AtOrBefore(entry);
      ASSERT_TRUE(mark);
      EXPECT_LE(mark->entry, entry);
      EXPECT_LT(entry - mark->entry, marks.spacing());
      EXPECT_EQ(mark->offset, static_cast<uint64_t>(mark->entry) * 10);
    }
  }
}

TEST(EntryMarks, KeepsOnlyNumbersOfItsSpacing) {
  EntryMarks marks;
  marks.Note(0, 0);
  marks.Note(15, 150);
  marks.Note(-16, 1);
  EXPECT_FALSE(marks.AtOrBefore(1000));
  marks.Note(48, 480);  // a pass may start from a mark further on
  marks.Note(16, 160);
  marks.Note(16, 999);  // the same entry again changes nothing
  EXPECT_EQ(marks.AtOrBefore(47)->offset, 160u);
  EXPECT_EQ(marks.AtOrBefore(48)->offset, 480u);
}

}  // namespace
}  // namespace plumo
