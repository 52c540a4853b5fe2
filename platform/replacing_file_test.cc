/*
 * Runs ReplacingFile against an in-memory FakePlatform, whose maps hold file contents and the
 * failures to inject, keyed by the target's path. The tests commit, discard or drop a replacement,
 * then look at what is left in the fake's files and at its list of replaced targets. A last test
 * covers StringFile by itself, as a reader over a string and as a writer into one.
 */
#include "platform/replacing_file.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "platform/result_codes.h"
#include "platform/string_file.h"

namespace plumo {
namespace {

constexpr char kTarget[] = "/home/user/Plumo.ini";

// What is left of the target and beside it once a replacement has ended.
std::string FilesAfter(const FakePlatform& fake) {
  std::string listing;
  // Gives "/home/user/Plumo.ini=old;" for an untouched target alone; one more file would lengthen
  // the listing, so comparing it also shows that nothing was left behind.
  for (const auto& [path, content] : fake.files) listing += path + "=" + content + ";";
  return listing;
}

TEST(ReplacingFileTest, CommitPutsTheWholeNewContentInPlace) {
  FakePlatform fake;
  fake.files[kTarget] = "old";
  {
    // The inner scope ends the object before the checks, so they also show that the destructor
    // does not undo a commit.
    ReplacingFile file(fake, kTarget, Placement::kBesideTarget);
    file.Write("new ");
    file.Write(std::string(200 * 1024, 'x'));  // more than one buffer's worth
    EXPECT_EQ(fake.files[kTarget], "old");
    ASSERT_EQ(file.Commit(), 0);
  }
  EXPECT_EQ(fake.files.size(), 1u);
  EXPECT_EQ(fake.files[kTarget], "new " + std::string(200 * 1024, 'x'));
  EXPECT_EQ(fake.replaced, std::vector<std::string>{kTarget});
}

TEST(ReplacingFileTest, WithoutCommitNothingChanges) {
  FakePlatform discarded;
  discarded.files[kTarget] = "old";
  {
    ReplacingFile file(discarded, kTarget, Placement::kBesideTarget);
    file.Write("new");
    ASSERT_EQ(file.Close(), 0);
    file.Discard();
  }
  FakePlatform dropped;
  dropped.files[kTarget] = "old";
  {
    // No Close or Discard here: the destructor alone has to clean up.
    ReplacingFile file(dropped, kTarget, Placement::kBesideTarget);
    file.Write("new");
  }
  EXPECT_EQ(FilesAfter(discarded), std::string(kTarget) + "=old;");
  EXPECT_EQ(FilesAfter(dropped), std::string(kTarget) + "=old;");
}

// A failure at each step is reported by Commit, leaves the target as it was and
// nothing beside it.
TEST(ReplacingFileTest, AFailureAtAnyStepLeavesTheTarget) {
  struct Case {
    const char* step;
    void (*inject)(FakePlatform&);
    int code;
  };
  // The four codes differ, so a code reported from the wrong step would fail the test.
  const Case cases[] = {
      {"create", [](FakePlatform& f) { f.create_failures[kTarget] = 5; }, 5},
      {"write", [](FakePlatform& f) { f.write_failures[kTarget] = 112; }, 112},
      {"close", [](FakePlatform& f) { f.close_failures[kTarget] = 101; }, 101},
      {"replace", [](FakePlatform& f) { f.replace_failures[kTarget] = 32; }, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    FakePlatform fake;
    fake.files[kTarget] = "old";
    c.inject(fake);
    ReplacingFile file(fake, kTarget, Placement::kBesideTarget);
    file.Write("new");
    EXPECT_EQ(file.Commit(), c.code);
    EXPECT_EQ(file.failure(), c.code);
    // The object is still alive here, so the cleaning up was done by Commit and not by the
    // destructor.
    EXPECT_EQ(FilesAfter(fake), std::string(kTarget) + "=old;");
  }
}

TEST(ReplacingFileTest, TheFirstFailureIsKeptAndStopsTheWrites) {
  FakePlatform fake;
  fake.write_failures[kTarget] = 112;
  fake.close_failures[kTarget] = 101;
  ReplacingFile file(fake, kTarget, Placement::kBesideTarget);
  // Large enough to get past the buffer, so the write failure shows at once rather than at Close.
  file.Write(std::string(100 * 1024, 'x'));
  EXPECT_EQ(file.failure(), 112);
  file.Write("more");
  // The close would fail with 101, but the earlier 112 has to win, and Commit after Close repeats
  // it.
  EXPECT_EQ(file.Close(), 112);
  EXPECT_EQ(file.Commit(), 112);
  EXPECT_TRUE(fake.replaced.empty());
}

TEST(ReplacingFileTest, ADeviceIsWrittenInPlaceWhereThePlacementAllows) {
  FakePlatform fake;
  fake.devices.insert(kTarget);
  ReplacingFile file(fake, kTarget, Placement::kBesideTargetOrInPlace);
  file.Write("signature");
  EXPECT_EQ(file.written_path(), kTarget);
  ASSERT_EQ(file.Commit(), 0);
  EXPECT_EQ(fake.files[kTarget], "signature");
  EXPECT_TRUE(fake.replaced.empty());
}

TEST(StringFileTest, ReadsItsContentAndWritesToItsSink) {
  StringFile reading("abcdef");
  char buffer[4];
  int code = 0;
  ASSERT_EQ(reading.Read(buffer, 4, &code), 4);
  // The first read stopped at offset 4; going back to 2 leaves exactly "cdef", and the read after
  // that returns 0 for the end.
  ASSERT_EQ(reading.Seek(2), 0);
  ASSERT_EQ(reading.Read(buffer, 4, &code), 4);
  EXPECT_EQ(std::string(buffer, 4), "cdef");
  EXPECT_EQ(reading.Read(buffer, 4, &code), 0);
  EXPECT_EQ(reading.Write("x"), result_code::kAccessDenied);

  std::string sink;
  StringFile writing(&sink);
  EXPECT_EQ(writing.Write("ab"), 0);
  EXPECT_EQ(writing.Write("c"), 0);
  EXPECT_EQ(sink, "abc");
  EXPECT_EQ(writing.Read(buffer, 4, &code), -1);
  EXPECT_EQ(code, result_code::kAccessDenied);
}

}  // namespace
}  // namespace plumo
