/*
 * Runs the watcher control against a fake platform, where a started program is a function that may
 * take the store's mark and returns an exit status, or none while it goes on running. The tests
 * set up marks, programs and files in the fake's maps, call the real functions and compare the
 * outcome or the exact message.
 */
#include "edits/watcher_control.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "platform/result_codes.h"

namespace plumo {
namespace {

constexpr char kPlumo[] = "/usr/bin/plumo";
constexpr char kStore[] = "/home/ada/mail/Plumo.ini";

// A plumo that takes the store's mark when told to watch it, as the real one does.
FakePlatform::ProgramRun Watching() {
  return [](FakePlatform& platform, const std::vector<std::string>& arguments) {
    // The store's path is the last argument StartStoreWatcher passes, so a change to the order of
    // its arguments must be followed here.
    platform.watchers_running.insert(platform.FinalTarget(arguments.back()));
    return std::optional<int>();
  };
}

// The store is given relative to the working directory, yet the started program must receive it
// from the root, as it may not share that directory.
TEST(StartStoreWatcherTest, StartsPlumoOfItsOwnWithTheStoreFromTheRootAndWaitsForTheMark) {
  FakePlatform platform;
  platform.working_directory = "/home/ada/mail";
  platform.programs[kPlumo] = Watching();
  EXPECT_FALSE(StartStoreWatcher(platform, "Plumo.ini"));
  ASSERT_EQ(platform.started_on_own.size(), 1u);
  EXPECT_EQ(platform.started_on_own[0],
            (std::vector<std::string>{kPlumo, "--watch", "--store", kStore}));
  EXPECT_TRUE(platform.WatcherRuns(kStore));
}

TEST(StartStoreWatcherTest, SaysWhyNoWatcherCameUp) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> setup;
    std::string expected;
  };
  const Case cases[] = {
      {"no plumo beside", [](FakePlatform&) {}, message::WatcherProgramMissing()},
      {"runs already",
       [](FakePlatform& p) {
         // A plumo that would start is in place, so the refusal can come only from the mark set
         // below.
         p.programs[kPlumo] = Watching();
         p.watchers_running.insert(kStore);
       },
       message::WatcherRunsAlready()},
      {"ends at once",
       [](FakePlatform& p) {
         // Exits with status 1 and leaves the mark free, so the second look at the mark finds
         // nothing and the status ends up in the message.
         p.programs[kPlumo] = [](FakePlatform&, const std::vector<std::string>&) {
           return std::optional<int>(1);
         };
       },
       message::WatcherEndedAtOnce(1)},
      {"never takes the mark",
       [](FakePlatform& p) {
         // No exit status and no mark: the wait has nothing to end it but its own limit.
         p.programs[kPlumo] = [](FakePlatform&, const std::vector<std::string>&) {
           return std::optional<int>();
         };
       },
       message::WatcherNotUp(kWatcherStartPatienceMs / 1000)},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    c.setup(platform);
    std::optional<EditFailure> failure = StartStoreWatcher(platform, kStore);
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->text, c.expected) << c.name;
    // The longest wait is 100 pauses of 50 ms, 5000 ms together, so the bound holds even for the
    // case that never takes the mark.
    EXPECT_LE(platform.pauses, kWatcherStartPatienceMs) << c.name;
  }
}

// Exit status 1 alone would be a failure; the taken mark outweighs it, because the store is being
// watched all the same.
TEST(StartStoreWatcherTest, AWatcherThatLostTheRaceToAnotherIsNoFailure) {
  FakePlatform platform;
  platform.programs[kPlumo] = [](FakePlatform& p, const std::vector<std::string>&) {
    p.watchers_running.insert(kStore);  // another one took it first, so this one ends
    return std::optional<int>(1);
  };
  EXPECT_FALSE(StartStoreWatcher(platform, kStore));
}

TEST(StopStoreWatcherTest, StopsAsTheCommandLineStopsAndSaysWhyNot) {
  FakePlatform platform;
  platform.watchers_running.insert(kStore);
  EXPECT_FALSE(StopStoreWatcher(platform, kStore));
  EXPECT_FALSE(platform.WatcherRuns(kStore));
  // The first stop released the mark, so a second one finds no watcher and gets the message for
  // that.
  EXPECT_EQ(StopStoreWatcher(platform, kStore)->text, message::NoWatcherRuns());
  platform.watchers_running.insert(kStore);
  // The pair is the code the stop gives and the process id, which must reach the message.
  platform.watchers_unreached[kStore] = {result_code::kNoAnswer, 4242};
  EXPECT_EQ(StopStoreWatcher(platform, kStore)->text, message::WatcherNotAnswering(4242));
  platform.watchers_unreached[kStore] = {result_code::kAccessDenied, 0};
  EXPECT_EQ(StopStoreWatcher(platform, kStore)->text, message::ForeignWatcher());
}

TEST(ReadLastSignatureTest, TheFirstSignatureFileItsTimeAndItsFirstLines) {
  FakePlatform platform;
  platform.files[kStore] = "[Files]\nSigFile=sig.txt\n[Body]\n";
  platform.files["/home/ada/mail/sig.txt"] = "-- \nAda\n1\n2\n3\n4\n5\n6\n";
  // The fourth value is the time of the last write in seconds: 1714571107 is 49507 seconds past
  // midnight UTC on 1 May 2024, which gives the 13:45:07 expected below.
  platform.identities["/home/ada/mail/sig.txt"] = FileIdentity{1, 2, 3, 1714571107, 1};
  std::optional<LastSignature> last = ReadLastSignature(platform, kStore);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->file, "/home/ada/mail/sig.txt");
  EXPECT_EQ(last->time, "2024-05-01T13:45:07");
  // Six of the eight lines are kept, the sixth with its line end; 5 and 6 are cut although they
  // came in the same piece.
  EXPECT_EQ(last->text, "-- \nAda\n1\n2\n3\n4\n");
}

TEST(ReadLastSignatureTest, ReadsABoundedPieceOfAHugeFile) {
  FakePlatform platform;
  platform.files[kStore] = "[Files]\nSigFile=/tmp/one-line\n";
  // A mebibyte without a line end never reaches the line limit, so only the byte limit can stop
  // the reading.
  platform.files["/tmp/one-line"] = std::string(1 << 20, 'x');
  std::optional<LastSignature> last = ReadLastSignature(platform, kStore);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->text.size(), kLastSignatureBytes);
  // The 4096 bytes on top leave room for reading the store's own settings.
  EXPECT_LE(platform.bytes_read, kLastSignatureBytes + 4096);
}

TEST(ReadLastSignatureTest, NoneWhereNothingWasWrittenOrCanBeRead) {
  FakePlatform platform;
  EXPECT_FALSE(ReadLastSignature(platform, kStore));  // no store
  platform.files[kStore] = "[Files]\nSigFile=/tmp/sig\nSig2File=\n";
  EXPECT_FALSE(ReadLastSignature(platform, kStore));  // not written yet; Sig2File is stdout
  platform.files["/tmp/sig"] = "text\n";
  // The file is there but does not open, and the empty Sig2File is skipped, so no signature is
  // left to show.
  platform.open_failures["/tmp/sig"] = result_code::kAccessDenied;
  EXPECT_FALSE(ReadLastSignature(platform, kStore));
  // The open failure of the first file still stands, so the reading must fall through to the
  // second.
  platform.files[kStore] = "[Files]\nSigFile=/tmp/sig\nSig2File=/tmp/sig2\n";
  platform.files["/tmp/sig2"] = "second\n";
  ASSERT_TRUE(ReadLastSignature(platform, kStore));
  EXPECT_EQ(ReadLastSignature(platform, kStore)->file, "/tmp/sig2");
}

}  // namespace
}  // namespace plumo
