/*
 * Checks a platform wrapper that lets the store's ".seen" file be replaced and its old leftovers
 * be removed, and refuses the other changes tried here. Each test wraps a FakePlatform, calls the
 * wrapper and then looks into the fake's own records, so a refused call must leave no trace there
 * as well as report failure. The third test runs whole draws through the wrapper, to show that
 * what it lets through is enough for them.
 */
#include "host/round_only_platform.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/fake_platform.h"
#include "platform/replacing_file.h"
#include "signature/saved_round.h"

namespace plumo {
namespace {

constexpr const char* kStore = "/home/user/mail/Plumo.ini";
constexpr const char* kSeen = "/home/user/mail/Plumo.ini.seen";

TEST(RoundOnlyPlatformTest, ReplacesTheRoundsStateFile) {
  FakePlatform fake;
  fake.files[kStore] = "[Header]\n[Body]\n";
  fake.files[kSeen] = "old\n";
  RoundOnlyPlatform platform(fake, kStore);
  int code = 0;
  Replacement replacement;
  // The replacement filled in here is what Replace takes below, once the file is written and
  // closed.
  auto file = platform.CreateBeside(kSeen, Placement::kBesideTarget, &replacement, &code);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->Write("0123456789abcdef\n"), 0);
  ASSERT_EQ(file->Close(), 0);
  EXPECT_EQ(platform.Replace(replacement), 0);
  EXPECT_EQ(fake.files[kSeen], "0123456789abcdef\n");
  EXPECT_EQ(fake.files[kStore], "[Header]\n[Body]\n");
}

TEST(RoundOnlyPlatformTest, RefusesEveryOtherWrite) {
  FakePlatform fake;
  fake.files[kStore] = "[Header]\n[Body]\n";
  fake.files["/home/user/.bashrc"] = "keep\n";
  const auto before = fake.files;
  RoundOnlyPlatform platform(fake, kStore);
  int code = 0;
  Replacement replacement;
  // Besides the store and a file elsewhere, these are neighbours in the store's directory and a
  // name that merely begins with the ".seen" path: a match by directory or by prefix would let
  // them through.
  for (const char* path : {kStore, "/home/user/.bashrc", "/home/user/mail/Plumo.tmp",
                           "/home/user/mail/signature.txt", "/home/user/mail/Plumo.ini.seen.x"}) {
    // Reset before the call, so that a 5 left by an earlier one cannot pass for this one's.
    code = 0;
    EXPECT_EQ(platform.CreateBeside(path, Placement::kBesideTargetOrInPlace, &replacement, &code),
              nullptr)
        << path;
    EXPECT_EQ(code, 5) << path;
    code = 0;
    EXPECT_EQ(platform.Create(path, &code), nullptr) << path;
    EXPECT_EQ(code, 5) << path;
    // Its outcome shows further down, where the fake's list of removals must be empty.
    platform.Remove(path);
    EXPECT_EQ(platform.AddName(path, std::string(path) + ".bak"), 5) << path;
  }
  // A replacement the platform did not begin is no way around it.
  EXPECT_EQ(platform.Replace(Replacement{"/home/user/.bashrc.plumo-abcdef", "/home/user/.bashrc",
                                         Placement::kBesideTarget, ""}),
            5);
  EXPECT_EQ(platform.MakeDirectory("/home/user/new"), 5);
  EXPECT_EQ(platform.StandardOutput()->Write("{}"), 5);
  EXPECT_FALSE(platform.StartMailClient("thunderbird"));
  EXPECT_EQ(platform.StartWatcher(kStore, &code), nullptr);
  int64_t pid = -1;
  EXPECT_EQ(platform.StopWatcher(kStore, &pid), 5);
  EXPECT_EQ(platform.CreatePrivateFile(".html", "x", &code), nullptr);
  EXPECT_EQ(fake.files, before);
  EXPECT_TRUE(fake.removed.empty());
  EXPECT_TRUE(fake.started.empty());
}

TEST(RoundOnlyPlatformTest, KeepsARoundOfTheStoreAcrossDraws) {
  FakePlatform fake;
  fake.files[kStore] = "[Header]\n[Body]\n";
  // A leftover of a killed draw's state file, and one of the store's, which is not its to remove.
  fake.files[std::string(kSeen) + ".plumo-abcdef"] = "cut";
  fake.files[std::string(kStore) + ".plumo-abcdef"] = "the editor's";
  // Both leftovers have the same age, so it is their paths that decide which one goes and which
  // one stays.
  fake.file_ages[std::string(kSeen) + ".plumo-abcdef"] = 3600;
  fake.file_ages[std::string(kStore) + ".plumo-abcdef"] = 3600;
  RoundOnlyPlatform platform(fake, kStore);
  EntryCatalog catalog;
  catalog.keys = {11, 22, 33};
  catalog.entries.resize(3, {0, 1, 0});
  // A set drops repeats, so three draws fill it with 0, 1 and 2 only if no entry comes twice.
  std::set<size_t> drawn;
  for (int i = 0; i < 3; ++i) {
    fake.clock_readings = {{12, 0, i, 0}};
    drawn.insert(DrawInSavedRound(platform, kStore, catalog, std::vector<size_t>{0, 1, 2},
                                  platform.TimeOfDay()));
  }
  EXPECT_EQ(drawn, (std::set<size_t>{0, 1, 2}));
  EXPECT_TRUE(fake.files.contains(kSeen));
  EXPECT_FALSE(fake.files.contains(std::string(kSeen) + ".plumo-abcdef"));
  EXPECT_EQ(fake.files[std::string(kStore) + ".plumo-abcdef"], "the editor's");
  int code = 0;
  // Another store's round cannot be locked, nor can this store's own writers' lock be taken.
  EXPECT_EQ(platform.TryLockRound("/home/user/other/Plumo.ini", 100, &code), nullptr);
  EXPECT_EQ(platform.TryLockWriters(kStore, &code), nullptr);
}

TEST(RoundOnlyPlatformTest, ShowsMessagesOnStandardErrorOnly) {
  FakePlatform fake;
  RoundOnlyPlatform platform(fake, kStore);
  platform.ShowMessage("Plumo", "first line\rsecond line", MessageStyle::kWarning);
  EXPECT_TRUE(fake.messages.empty());
  EXPECT_EQ(fake.standard_error, "Plumo: first line second line\n");
}

}  // namespace
}  // namespace plumo
