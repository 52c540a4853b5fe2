/*
 * Runs LockWriters on a fake platform whose lock is held elsewhere for a set number of tries,
 * checking the wait, the single notice, the giving up and the removal of leftovers.
 */
#include "platform/lock_writers.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "platform/result_codes.h"

namespace plumo {
namespace {

TEST(LockWriters, WaitsForTheOtherWriterAndSaysSoAfterASecond) {
  struct Case {
    int held_for;  // tries
    bool locked;
    int notes;
  };
  // Tries come 50 ms apart: 5 refusals end at 250 ms, before the notice at 1000, while 30 last
  // until 1500, after it; -1 is never released.
  const Case cases[] = {{0, true, 0}, {5, true, 0}, {30, true, 1}, {-1, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held_for);
    FakePlatform fake;
    fake.locks_held_elsewhere["/s/Plumo.ini"] = c.held_for;
    int notes = 0;
    int code = 0;
    std::unique_ptr<WriterLock> lock = LockWriters(
        fake, "/s/Plumo.ini", [&] { ++notes; }, &code);
    EXPECT_EQ(lock != nullptr, c.locked);
    EXPECT_EQ(notes, c.notes);
    if (!c.locked) {
      EXPECT_EQ(code, result_code::kLockViolation);
      // 200 pauses of 50 ms add up to 10000 before the last try.
      EXPECT_GE(fake.pauses, 10000);
      EXPECT_LE(fake.pauses, 11000);
    }
  }
}

TEST(LockWriters, TwoLinksToOneStoreShareTheLock) {
  FakePlatform fake;
  fake.links["/a/link"] = "/s/Plumo.ini";
  fake.locks_held_elsewhere["/s/Plumo.ini"] = -1;
  int code = 0;
  // The null callback is skipped when this wait passes one second.
  EXPECT_EQ(LockWriters(fake, "/a/link", nullptr, &code), nullptr);
  EXPECT_NE(LockWriters(fake, "/a/other", nullptr, &code), nullptr);
}

TEST(LockWriters, RemovesTheStoresLeftoversOnceItHoldsTheLock) {
  FakePlatform fake;
  fake.files["/s/Plumo.ini"] = "x";
  fake.files["/s/Plumo.ini.plumo-abcdef"] = "half";
  fake.locks_held_elsewhere["/s/Plumo.ini"] = 3;
  int code = 0;
  std::unique_ptr<WriterLock> lock = LockWriters(fake, "/s/Plumo.ini", nullptr, &code);
  ASSERT_NE(lock, nullptr);
  EXPECT_FALSE(fake.files.count("/s/Plumo.ini.plumo-abcdef"));

  fake.files["/s/Plumo.ini.plumo-abcdef"] = "half";
  fake.locks_held_elsewhere["/s/Plumo.ini"] = -1;
  lock.reset();
  // Without the lock the file must stay, as it may be the holder's unfinished work.
  EXPECT_EQ(LockWriters(fake, "/s/Plumo.ini", nullptr, &code), nullptr);
  EXPECT_TRUE(fake.files.count("/s/Plumo.ini.plumo-abcdef"));
}

}  // namespace
}  // namespace plumo
