/*
 * Drives RunWatcher from start to stop against a FakePlatform that keeps files, links and folders
 * in memory and replays scripted watch events on a clock of its own. Fixture holds that platform:
 * a test queues reads, changes and a stop at chosen milliseconds, then calls Run once and compares
 * files, messages, notes and waits afterwards. Each scripted read notes the entry it found, so the
 * list of reads shows the order in which entries were given out. The script has to be complete
 * before Run, and its times are chosen to suit the default WatchPace.
 */
#include "rotator/watch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "platform/fake_platform.h"
#include "platform/result_codes.h"
#include "rotator/messages.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

// Fixture makes /w the working directory, and a watcher run without a store option looks for
// Plumo.ini there, so the two have to change together.
const std::string kStorePath = "/w/Plumo.ini";
// Has to match the [Header] section that Store and TaggedStore write, since EntryOf strips exactly
// this text from the front of a signature.
const std::string kHeader = Lines({"head"});

// Builds a store whose body opens with a separator and closes every entry with one: "one" and
// "two" end it as one, ;, two, ; on lines of their own. `files` replaces the lines naming
// signature files, so a test can name one file, a device or none.
std::string Store(const std::vector<std::string>& entries,
                  std::string_view files = "SigFile=/w/sig1\r\nSig2File=/w/sig2\r\n") {
  std::string body;
  for (const std::string& entry : entries) body += entry + "\r\n;\r\n";
  return "[Files]\r\nMailClient=mail\r\n" + std::string(files) +
         Lines({"[Header]", "head", ";", "[Body]", ";"}) + body;
}

// Tests also take the first two or three of these, to try short rounds, where a repeated entry
// would show soonest.
const std::vector<std::string> kSix = {"one", "two", "three", "four", "five", "six"};

// The entry a signature file holds, or "" when it holds no whole signature.
std::string EntryOf(const std::string& signature) {
  // Both ends are checked, so a file cut short or lacking its header counts as holding no entry,
  // and a test comparing with "" notices it.
  if (!signature.starts_with(kHeader) || !signature.ends_with("\r\n")) return "";
  // For a signature that is the header alone the count wraps around to a huge number, but the
  // start is then the very end of the text, so the result is still "".
  return signature.substr(kHeader.size(), signature.size() - kHeader.size() - 2);
}

struct Fixture {
  FakePlatform platform;
  std::vector<std::string> read;  // the entry each reader found

  // Reading 1234 becomes {8, 2, 3, 58}. Ten readings in a row share the first three fields and
  // differ in the last, because 37 and 100 have no common factor, so no two of the 2000 are equal.
  Fixture(const std::vector<std::string>& entries = kSix) {
    platform.working_directory = "/w";
    platform.files[kStorePath] = Store(entries);
    // Every draw its own clock reading.
    for (int i = 0; i < 2000; ++i)
      platform.clock_readings.push_back({8, i / 600, i / 10 % 60, i * 37 % 100});
  }
  // A reader of `path` at `at` milliseconds, which notes what it found.
  void ReadAt(int64_t at, std::function<void(FakePlatform&)> before = nullptr,
              const std::string& path = "/w/sig1") {
    FakePlatform::WatchStep step;
    step.at = at;
    step.event.kind = WatchEvent::Kind::kRead;
    step.event.path = path;
    // The entry is noted first and `before` runs after it, so a change made there never affects
    // what this reader found. A link is followed to its target, and a missing file is noted as "".
    // The action keeps a pointer to the Fixture, which must therefore stay where it is until Run
    // has returned.
    step.action = [this, before, path](FakePlatform& p) {
      read.push_back(EntryOf(p.files[p.FinalTarget(path)]));
      if (before) before(p);
    };
    platform.watch_script.push_back(std::move(step));
  }
  // A change at `at` that the watcher is not told of: it must see it for itself.
  void ChangeAt(int64_t at, std::function<void(FakePlatform&)> change) {
    // The session's Take does nothing for a timeout, so this event by itself causes no rotation.
    platform.watch_script.push_back({at, {WatchEvent::Kind::kTimeout, ""}, std::move(change)});
  }
  // A stop leaves the loop before anything still due is written. Tests that count on the last
  // read's rotation therefore stop some seconds after it.
  void StopAt(int64_t at) {
    FakePlatform::WatchStep step;
    step.at = at;
    step.event.kind = WatchEvent::Kind::kStop;
    platform.watch_script.push_back(std::move(step));
  }
  // Uses the default pace: 300 ms of quiet, 1000 ms between signatures, at most 2000 ms of waiting
  // for quiet, and 1000 ms between looks for a lost folder.
  int Run(WatchOptions options = {}) { return RunWatcher(platform, options); }
  // Includes the start's own write, so one read that rotates makes two. Only replacements of
  // /w/sig1 count: a rotation that writes other files is not seen here.
  size_t Rotations() {
    return static_cast<size_t>(
        std::count(platform.replaced.begin(), platform.replaced.end(), "/w/sig1"));
  }
};

TEST(WatchRun, StartsWithBothFilesHoldingOneEntryAndNoMailClient) {
  Fixture f;
  EXPECT_EQ(f.Run(), 0);
  EXPECT_TRUE(f.platform.started.empty());
  EXPECT_TRUE(f.platform.messages.empty());
  EXPECT_NE(EntryOf(f.platform.files["/w/sig1"]), "");
  EXPECT_EQ(f.platform.files["/w/sig1"], f.platform.files["/w/sig2"]);
  // SigFile comes before Sig2File because the session sets up its watches in the order of the
  // settings.
  EXPECT_EQ(f.platform.watched_reads, (std::vector<std::string>{"/w/sig1", "/w/sig2"}));
  EXPECT_EQ(f.platform.watched_changes, std::vector<std::string>{kStorePath});
  EXPECT_TRUE(f.platform.watchers_running.empty()) << "the watcher's mark ends with it";
}

TEST(WatchRun, EveryReaderGetsTheNextEntryOfTheRound) {
  for (size_t entries : {2u, 3u, 6u}) {
    // The rounds of 2, 3 and 6 entries all divide the 18 reads, so the reads split into whole
    // rounds with none left over.
    Fixture f(std::vector<std::string>(kSix.begin(), kSix.begin() + entries));
    // At 2000 ms apart each read gets a rotation of its own: one at 4000 is due at 4300, after the
    // quiet, well before the read at 6000. The first read finds the start's entry.
    for (int i = 0; i < 18; ++i) f.ReadAt(2000 * i);
    f.StopAt(40000);
    ASSERT_EQ(f.Run(), 0);
    ASSERT_EQ(f.read.size(), 18u);
    for (size_t start = 0; start + entries <= f.read.size(); start += entries) {
      std::set<std::string> round(f.read.begin() + start, f.read.begin() + start + entries);
      EXPECT_EQ(round.size(), entries) << entries << " entries, round from read " << start;
      EXPECT_FALSE(round.count("")) << "every read is whole";
    }
    // The sets above look inside one round at a time. This also covers the border, where the last
    // entry of a round must not open the next.
    for (size_t i = 1; i < f.read.size(); ++i) EXPECT_NE(f.read[i], f.read[i - 1]);
    EXPECT_EQ(f.platform.files["/w/sig1"], f.platform.files["/w/sig2"]);
  }
}

TEST(WatchRun, OneMessageOfReadsCostsOneEntryAndWritingIsBounded) {
  struct Case {
    const char* name;
    int64_t spacing;  // between reads
    int64_t until;    // when reading ends
    size_t fewest;    // rotations after the start's
    size_t most;
  };
  // In the tight loop, the spacing of 1000 ms sets the upper limit, about ten signatures in 10 s.
  // The lower one rests on longest_wait: without it each further read would put the signature off
  // by another 300 ms until the reading ended.
  const Case cases[] = {
      {"two reads of one message", 100, 200, 1, 1},
      {"reads far apart", 5000, 20000, 4, 4},
      // It must neither spin nor keep the files from changing.
      {"a reader in a tight loop", 10, 10000, 3, 10},
  };
  for (const Case& c : cases) {
    Fixture f;
    // The end is excluded: 100 and 200 give reads at 0 and 100, while 5000 and 20000 give four, at
    // 0, 5000, 10000 and 15000.
    for (int64_t at = 0; at < c.until; at += c.spacing) f.ReadAt(at);
    f.StopAt(c.until + 5000);
    ASSERT_EQ(f.Run(), 0) << c.name;
    // The one added here and below is the start's write, which the numbers in the table leave out.
    EXPECT_LE(f.Rotations(), c.most + 1) << c.name;
    EXPECT_GE(f.Rotations(), c.fewest + 1) << c.name;
    // The session waits with -1 only when no read, timer or retry is pending, so this also shows
    // that none of them was left set.
    EXPECT_EQ(f.platform.waits.back(), -1) << c.name << ": idle, it waits without a limit";
  }
}

TEST(WatchRun, NoTimerWithoutEveryAndOneWithIt) {
  Fixture idle;
  idle.StopAt(100000);
  ASSERT_EQ(idle.Run(), 0);
  EXPECT_EQ(idle.Rotations(), 1u);
  // A single wait for the whole 100 s: an idle watcher does not wake up to look around.
  EXPECT_EQ(idle.platform.waits, std::vector<int64_t>{-1});

  Fixture timed;
  timed.StopAt(35000);
  WatchOptions every;
  every.every_seconds = 10;
  ASSERT_EQ(timed.Run(every), 0);
  EXPECT_EQ(timed.Rotations(), 4u);  // the start's, then at 10, 20 and 30 s

  Fixture no_reads;  // a system that reports no reads rotates every 30 s
  // WatchFiles goes on without read reports only for kNotSupported and then uses
  // every_without_reads, 30000 ms; another nonzero code would make Run return 1. The start's
  // signature and those at 30 and 60 s make three before the stop at 65 s.
  no_reads.platform.watch_reads_failure = 50;
  no_reads.StopAt(65000);
  ASSERT_EQ(no_reads.Run(), 0);
  EXPECT_EQ(no_reads.Rotations(), 3u);
}

TEST(WatchRun, AnAddedEntryJoinsTheRoundAndARemovedOneLeaves) {
  for (int trial = 0; trial < 10; ++trial) {
    Fixture f({"one", "two", "three"});
    // Dropping a different number of clock readings for each trial lets the draws begin elsewhere,
    // so the result does not hang on one lucky order.
    f.platform.clock_readings.erase(f.platform.clock_readings.begin(),
                                    f.platform.clock_readings.begin() + trial * 50);
    // No change event goes with this edit. The next rotation finds it, because it opens the store
    // again and compares its identity with the one whose keys it knows.
    f.ReadAt(0, [](FakePlatform& p) { p.files[kStorePath] = Store({"one", "three", "four"}); });
    for (int i = 1; i < 6; ++i) f.ReadAt(2000 * i);
    f.StopAt(20000);
    ASSERT_EQ(f.Run(), 0);
    // The first read found the start's entry; from the second on, the edited store's.
    const std::vector<std::string> after(f.read.begin() + 1, f.read.end());
    EXPECT_EQ(std::count(after.begin(), after.end(), "two"), 0) << "trial " << trial;
    // The edited store has three entries, so at most three are still to come in the round, and
    // "four", never given out, must be among the next three reads.
    EXPECT_NE(std::find(after.begin(), after.begin() + 3, "four"), after.begin() + 3)
        << "trial " << trial << ": within the round";
  }
}

TEST(WatchRun, AStoreThatGoesWrongIsReportedOnceAndWaitedOut) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {"removed", [](FakePlatform& p) { p.files.erase(kStorePath); },
       MessageText({RunFailure::Kind::kStoreMissing})},
      {"without [Body]",
       [](FakePlatform& p) { p.files[kStorePath] = "[Files]\r\nSigFile=/w/sig1\r\n"; },
       MessageText({RunFailure::Kind::kNoBody})},
      {"unreadable", [](FakePlatform& p) { p.read_failures_after[kStorePath] = 40; },
       MessageText({RunFailure::Kind::kIoError, 100})},
      {"signature file unwritable", [](FakePlatform& p) { p.create_failures["/w/sig1"] = 3; },
       MessageText({RunFailure::Kind::kWriteFailure})},
  };
  for (const Case& c : cases) {
    Fixture f;
    std::string kept;
    const std::string good_store = f.platform.files[kStorePath];
    // This reader still finds the start's entry; the fault is in place before the rotation that
    // its read brings about.
    f.ReadAt(0, [&](FakePlatform& p) { c.spoil(p); });
    f.ReadAt(2000, [&](FakePlatform& p) { kept = p.files["/w/sig1"]; });
    f.ReadAt(4000);
    // The repair comes with a change of the store and no further reader. A session that is failing
    // treats such a change like a read, and that alone makes it write again.
    f.platform.watch_script.push_back(
        {6000, {WatchEvent::Kind::kChange, kStorePath}, [&](FakePlatform& p) {
           p.files[kStorePath] = good_store;
           p.read_failures_after.clear();
           p.create_failures.clear();
         }});
    f.StopAt(10000);
    ASSERT_EQ(f.Run(), 0) << c.name;
    // The reads at 0, 2000 and 4000 each lead to a failed rotation, but only the first failure
    // after a success shows a message.
    ASSERT_EQ(f.platform.messages.size(), 1u) << c.name;
    EXPECT_EQ(f.platform.messages[0].text, c.message) << c.name;
    EXPECT_EQ(f.read[1], f.read[2]) << c.name << ": the last whole signature stays";
    EXPECT_EQ(EntryOf(kept), f.read[0]) << c.name;
    // A draw is committed only after its files were written, so the entry still in the file is the
    // last one given out and does not come next.
    EXPECT_NE(EntryOf(f.platform.files["/w/sig1"]), f.read[2]) << c.name << ": resumed";
    // A failed write must not leave its temporary file behind, under whatever folder it was made.
    EXPECT_TRUE(std::none_of(
        f.platform.files.begin(), f.platform.files.end(),
        [](const auto& file) { return file.first.find(".plumo-") != std::string::npos; }))
        << c.name;
  }
}

TEST(WatchRun, RefusesToStartWithTheRunsMessage) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> set_up;
    std::string message;
  };
  const Case cases[] = {
      {"no store", [](FakePlatform& p) { p.files.clear(); },
       MessageText({RunFailure::Kind::kStoreMissing})},
      {"no [Body]", [](FakePlatform& p) { p.files[kStorePath] = "[Files]\r\nSigFile=/w/sig1\r\n"; },
       MessageText({RunFailure::Kind::kNoBody})},
      {"another watcher", [](FakePlatform& p) { p.watchers_running.insert(kStorePath); },
       WatcherRunningText()},
      {"another watcher through a link",
       [](FakePlatform& p) {
         // The store is a link here and the running watcher is marked under the link's target. The
         // refusal shows that the store's path is resolved before the mark is looked for.
         p.files["/s/Plumo.ini"] = p.files[kStorePath];
         p.files.erase(kStorePath);
         p.links[kStorePath] = "/s/Plumo.ini";
         p.watchers_running.insert("/s/Plumo.ini");
       },
       WatcherRunningText()},
      {"only standard output",
       [](FakePlatform& p) { p.files[kStorePath] = Store(kSix, "SigFile=\r\n"); },
       NothingToWatchText()},
      {"no inotify instance left",
       [](FakePlatform& p) { p.start_watcher_failure = result_code::kNoMoreWatchInstances; },
       WatchSetupText(result_code::kNoMoreWatchInstances)},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.set_up(f.platform);
    // Taken after set_up, so the comparison below covers the whole set of files: a refused start
    // adds no signature and no .seen file, and changes none.
    const auto files_before = f.platform.files;
    EXPECT_EQ(f.Run(), 1) << c.name;
    ASSERT_EQ(f.platform.messages.size(), 1u) << c.name;
    EXPECT_EQ(f.platform.messages[0].text, c.message) << c.name;
    EXPECT_EQ(f.platform.files, files_before) << c.name;
  }
}

TEST(WatchRun, DevicesAndStandardOutputAreWrittenAtStartOnlyWithANote) {
  Fixture f;
  // A device is not an ordinary file, so it is left out of the watched names with a note. The
  // start's write still reaches it, since only later rotations are limited to ordinary files.
  f.platform.devices.insert("/dev/tty");
  f.platform.files["/dev/tty"] = "";
  f.platform.files[kStorePath] = Store(kSix, "SigFile=/dev/tty\r\nSig2File=/w/sig2\r\n");
  f.ReadAt(0);
  // Only the event is redirected. The queued action still looks at /w/sig1, and what it notes is
  // not used here.
  f.platform.watch_script.back().event.path = "/w/sig2";  // the only file watched
  f.StopAt(5000);
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.platform.notes, std::vector<std::string>{LeftOutNote("/dev/tty")});
  EXPECT_EQ(f.platform.watched_reads, std::vector<std::string>{"/w/sig2"});
  // The start gave both the same entry; the rotation, which never repeats it, sig2 alone.
  EXPECT_NE(EntryOf(f.platform.files["/dev/tty"]), "");
  EXPECT_NE(EntryOf(f.platform.files["/w/sig2"]), EntryOf(f.platform.files["/dev/tty"]));

  Fixture standard_output;
  // Without a Sig2File the second signature goes to standard output. Two reads follow, so a
  // rotation that wrote there again would make the text longer than the one signature expected.
  standard_output.platform.files[kStorePath] = Store(kSix, "SigFile=/w/sig1\r\n");
  standard_output.ReadAt(0);
  standard_output.ReadAt(2000);
  standard_output.StopAt(5000);
  EXPECT_EQ(standard_output.Run(), 0);
  EXPECT_EQ(standard_output.platform.standard_output,
            Lines({"head"}) + standard_output.read[0] + "\r\n")
      << "the start's second signature only";

  Fixture only_device;
  only_device.platform.devices.insert("/dev/tty");
  only_device.platform.files["/dev/tty"] = "";
  only_device.platform.files[kStorePath] = Store(kSix, "SigFile=/dev/tty\r\n");
  EXPECT_EQ(only_device.Run(), 1);
  ASSERT_EQ(only_device.platform.messages.size(), 1u);
  EXPECT_EQ(only_device.platform.messages[0].text, NothingToWatchText());
}

TEST(WatchRun, StopEndsTheWatcherOfThisStoreOrSaysThereIsNone) {
  Fixture running;
  // Stands for a watcher running elsewhere: --stop finds it by the mark kept under the store's
  // path.
  running.platform.watchers_running.insert(kStorePath);
  WatchOptions stop;
  stop.stop = true;
  EXPECT_EQ(running.Run(stop), 0);
  EXPECT_TRUE(running.platform.watchers_running.empty());
  EXPECT_TRUE(running.platform.messages.empty());

  Fixture none;
  EXPECT_EQ(none.Run(stop), 1);
  ASSERT_EQ(none.platform.messages.size(), 1u);
  EXPECT_EQ(none.platform.messages[0].text, NoWatcherText());
  // Asks with count, since operator[] would itself add the file.
  EXPECT_FALSE(none.platform.files.count("/w/sig1")) << "--stop writes nothing";
}

TEST(WatchRun, UsedUpInotifyWatchesAreNamedNotReportedAsADiskFault) {
  Fixture f;
  // Any code but 0 and kNotSupported ends the setup. The start's signatures are already written by
  // then, so this test, unlike the refusals above, does not compare the files.
  f.platform.watch_reads_failure = result_code::kNoMoreWatches;
  EXPECT_EQ(f.Run(), 1);
  ASSERT_EQ(f.platform.messages.size(), 1u);
  EXPECT_EQ(f.platform.messages[0].text, WatchSetupText(result_code::kNoMoreWatches));
  EXPECT_NE(f.platform.messages[0].text.find("fs.inotify.max_user_watches"), std::string::npos);
}

// RunWatcher returns 0 for --stop only when StopWatcher reports success. Each other outcome has
// its own message and exit code 1, even while the other watcher's mark exists.
TEST(WatchRun, StopNeverClaimsAStopItDidNotMake) {
  const struct {
    int code;
    int64_t pid;
    std::string message;
  } cases[] = {
      {result_code::kNoAnswer, 4242, WatcherNotAnsweringText(4242)},
      {result_code::kNoAnswer, 0, WatcherNotAnsweringText(0)},
      {result_code::kAccessDenied, 0, ForeignWatcherText()},
  };
  WatchOptions stop;
  stop.stop = true;
  for (const auto& c : cases) {
    Fixture f;
    f.platform.watchers_running.insert(kStorePath);
    f.platform.watchers_unreached[kStorePath] = {c.code, c.pid};
    EXPECT_EQ(f.Run(stop), 1) << c.message;
    ASSERT_EQ(f.platform.messages.size(), 1u);
    EXPECT_EQ(f.platform.messages[0].text, c.message);
  }
  // The pid has to appear in the text itself, so that the user can find the process that did not
  // answer.
  EXPECT_NE(WatcherNotAnsweringText(4242).find("(pid 4242)"), std::string::npos);
}

TEST(WatchRun, ANewSigFileIsWrittenAtOnceAndItsReadsRotate) {
  Fixture f;
  // The session compares the new names with those it watches, forgets /w/sig1, watches /w/new and
  // rotates as soon as the spacing allows. The last write was at the start, so at 2000 ms that is
  // at once.
  f.platform.watch_script.push_back(
      {2000, {WatchEvent::Kind::kChange, kStorePath}, [](FakePlatform& p) {
         p.files[kStorePath] = Store(kSix, "SigFile=/w/new\r\nSig2File=/w/sig2\r\n");
       }});
  f.ReadAt(4000, nullptr, "/w/new");
  f.ReadAt(6000, nullptr, "/w/new");
  f.ReadAt(8000);  // the old file, watched no more
  f.StopAt(12000);
  ASSERT_EQ(f.Run(), 0);
  EXPECT_TRUE(f.platform.messages.empty());
  EXPECT_NE(f.read[0], "") << "written before its first reader came";
  EXPECT_NE(f.read[1], f.read[0]) << "its reads rotate";
  // /w/sig2 appears once: a name kept across the change is not watched a second time.
  EXPECT_EQ(f.platform.watched_reads, (std::vector<std::string>{"/w/sig1", "/w/sig2", "/w/new"}));
  EXPECT_EQ(f.platform.forgotten, std::vector<std::string>{"/w/sig1"});
  EXPECT_EQ(f.Rotations(), 1u) << "the old file is left as it was";
  EXPECT_EQ(EntryOf(f.platform.files["/w/new"]), EntryOf(f.platform.files["/w/sig2"]));
}

// The way out of a SigFile that cannot be written is another SigFile.
TEST(WatchRun, ANewSigFileInPlaceOfOneThatFailedIsWatched) {
  Fixture f;
  // The rotation at 1000 ms fails and still counts for the spacing. The change at 2000 would wait
  // for quiet until 2300 as a retry, but the new name brings it forward to 2000.
  f.ReadAt(0, [](FakePlatform& p) { p.create_failures["/w/sig1"] = 5; });
  f.platform.watch_script.push_back(
      {2000, {WatchEvent::Kind::kChange, kStorePath}, [](FakePlatform& p) {
         p.files[kStorePath] = Store(kSix, "SigFile=/w/new\r\nSig2File=/w/sig2\r\n");
       }});
  f.ReadAt(4000, nullptr, "/w/new");
  f.ReadAt(6000, nullptr, "/w/new");
  f.StopAt(10000);
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.platform.messages.size(), 1u);
  // The first noted entry belongs to the reader at 0, so those of /w/new start at index 1.
  EXPECT_NE(f.read[1], "");
  EXPECT_NE(f.read[2], f.read[1]) << "its reads rotate";
  EXPECT_EQ(f.platform.forgotten, std::vector<std::string>{"/w/sig1"});
}

TEST(WatchRun, AFolderRemovedAndMadeAgainIsNotedOnceAndRotationResumes) {
  struct Case {
    const char* name;
    std::string folder;
    std::string sig_file;
  };
  const Case cases[] = {
      {"the signature file's folder", "/s", "/s/sig1"},
      {"the store's folder, with the signature files", "/w", "/w/sig1"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.platform.files[kStorePath] =
        Store(kSix, "SigFile=" + c.sig_file + "\r\nSig2File=/w/sig2\r\n");
    f.platform.directories.insert(c.folder);
    std::map<std::string, std::string> backup;
    f.ChangeAt(2000, [&](FakePlatform& p) {
      for (auto file = p.files.begin(); file != p.files.end();) {
        // The added slash keeps a folder from matching a longer name: "/s" must not take
        // "/sx/file" with it.
        if (!file->first.starts_with(c.folder + "/")) {
          ++file;
          continue;
        }
        backup.insert(*file);
        // Erasing gives the next position; the old iterator is no longer valid, which is why the
        // loop header does not advance.
        file = p.files.erase(file);
      }
      p.missing_directories.insert(c.folder);
    });
    f.ReadAt(4000, nullptr, "/w/sig2");  // lost with it, or rotates /w/sig2 alone
    f.ChangeAt(6000, [&](FakePlatform& p) {
      p.missing_directories.clear();
      p.files.insert(backup.begin(), backup.end());
    });
    // The folder is back at 6000 and is looked for every 1000 ms, so it has been watched and
    // written again well before this read.
    f.ReadAt(9000, nullptr, c.sig_file);
    f.ReadAt(12000, nullptr, c.sig_file);
    f.StopAt(15000);
    ASSERT_EQ(f.Run(), 0) << c.name;
    // Removing /w takes three watched names, both signature files and the store. Only the first
    // one lost is noted, as long as others are still missing.
    EXPECT_EQ(f.platform.notes, std::vector<std::string>{FolderGoneNote(c.sig_file)}) << c.name;
    ASSERT_EQ(f.read.size(), 3u);
    EXPECT_NE(f.read[1], EntryOf(backup[c.sig_file])) << c.name << ": written once it was back";
    EXPECT_NE(f.read[2], f.read[1]) << c.name << ": its reads rotate again";
    EXPECT_NE(EntryOf(f.platform.files[c.sig_file]), f.read[2]) << c.name;
    // The comparison serves as the vector's length: one "/w" when the store's own folder was lost,
    // otherwise an empty list, since only the store's folder is entered again.
    EXPECT_EQ(f.platform.entered, std::vector<std::string>(c.folder == "/w", "/w")) << c.name;
  }
}

// Two watchers of one store would write over each other's signatures.
TEST(WatchRun, AStoresFolderThatCameBackToAnotherWatcherIsLeftToIt) {
  Fixture f;
  f.ChangeAt(2000, [](FakePlatform& p) {
    p.files.erase(kStorePath);
    p.missing_directories.insert("/w");
  });
  f.ChangeAt(6000, [](FakePlatform& p) {
    p.missing_directories.clear();
    p.files[kStorePath] = Store(kSix);
    // Taken out of the restored folder so that its absence at the end proves that this watcher
    // wrote nothing more.
    p.files.erase("/w/sig1");
    // A lock violation on entering the folder means that another watcher holds the store. The
    // session then notes it and ends its loop, and Run returns 0 as after a stop.
    p.enter_directory_failure = result_code::kLockViolation;
  });
  f.StopAt(60000);
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.platform.entered, std::vector<std::string>{"/w"});
  EXPECT_EQ(f.platform.notes,
            (std::vector<std::string>{FolderGoneNote("/w/sig1"), WatcherTookOverNote()}));
  EXPECT_FALSE(f.platform.files.count("/w/sig1")) << "nothing written once it was left";
}

TEST(WatchRun, ASignatureFileReplacedByALinkToAnotherFolderIsFollowed) {
  Fixture f;
  f.ChangeAt(2000, [](FakePlatform& p) {
    p.files.erase("/w/sig1");
    // The target starts out empty, so an entry found there at 4000, by the first reader, can only
    // come from a rotation that no read had asked for.
    p.files["/o/sig"] = "";
    p.links["/w/sig1"] = "/o/sig";
  });
  f.ReadAt(4000);
  f.ReadAt(6000);
  f.StopAt(10000);
  ASSERT_EQ(f.Run(), 0);
  EXPECT_NE(f.read[0], "") << "the link's target was written at once";
  EXPECT_NE(f.read[1], f.read[0]);
  EXPECT_NE(EntryOf(f.platform.files["/o/sig"]), f.read[1]);
  EXPECT_TRUE(f.platform.messages.empty());
}

// After a spell that could not write, the entry still in the file never comes again at
// once: the draws that failed gave nothing out.
TEST(WatchRun, ARotationThatFailsSpendsNoEntry) {
  for (size_t entries : {2u, 3u, 6u}) {
    for (int trial = 0; trial < 10; ++trial) {
      Fixture f(std::vector<std::string>(kSix.begin(), kSix.begin() + entries));
      f.platform.clock_readings.erase(f.platform.clock_readings.begin(),
                                      f.platform.clock_readings.begin() + trial * 7);
      f.ReadAt(0);
      // The rotation after this read draws an entry and then fails. With two entries, counting
      // that draw as given out would use up the other one and let the entry still in the file come
      // again.
      f.ReadAt(2000, [](FakePlatform& p) { p.create_failures["/w/sig1"] = 5; });
      f.ReadAt(6000, [](FakePlatform& p) { p.create_failures.clear(); });
      f.ReadAt(9000);
      f.StopAt(12000);
      ASSERT_EQ(f.Run(), 0);
      ASSERT_EQ(f.platform.messages.size(), 1u);
      const std::string shown[] = {f.read[1], f.read[2], f.read[3],
                                   EntryOf(f.platform.files["/w/sig1"])};
      EXPECT_EQ(shown[0], shown[1]) << "nothing was written meanwhile";
      EXPECT_NE(shown[2], shown[1]) << entries << " entries, trial " << trial;
      EXPECT_NE(shown[3], shown[2]) << entries << " entries, trial " << trial;
    }
  }
}

// The keys and the text of a rotation come from one store: one replaced between them
// is drawn from again, so that what the round gave out is what the file holds.
TEST(WatchRun, AStoreReplacedDuringARotationGivesTheEntryDrawnFromIt) {
  const std::vector<std::string> other = {"seven", "eight", "nine", "ten", "eleven", "twelve"};
  for (int trial = 0; trial < 30; ++trial) {
    Fixture f;
    f.platform.clock_readings.erase(f.platform.clock_readings.begin(),
                                    f.platform.clock_readings.begin() + trial * 11);
    // Counts down the store's openings and stays at 0 until a read arms it, so the start's own
    // rotation is not disturbed.
    int opens_left = 0;
    f.platform.before_open = [&](const std::string& path) {
      // The settings, then the keys, then the text: replaced before the text is read.
      if (path == kStorePath && opens_left > 0 && --opens_left == 0) {
        // The text now comes from a store with another identity than the keys. The writer reports
        // it as replaced, and the session learns the new keys and draws again in the same
        // rotation.
        f.platform.files[kStorePath] = Store(other);
      }
    };
    f.ReadAt(0, [&](FakePlatform&) { opens_left = 3; });
    f.ReadAt(2000);
    f.ReadAt(4000);
    f.StopAt(8000);
    ASSERT_EQ(f.Run(), 0);
    ASSERT_EQ(f.read.size(), 3u);
    // With the draw from the old store kept, this could be an old entry, or one that the round did
    // not record.
    EXPECT_NE(std::find(other.begin(), other.end(), f.read[1]), other.end()) << f.read[1];
    EXPECT_NE(f.read[2], f.read[1]) << "trial " << trial;
    EXPECT_EQ(f.platform.files["/w/sig1"], f.platform.files["/w/sig2"]);
  }
}

TEST(WatchRun, DevNullIsLeftOutWithoutANote) {
  Fixture f;
  f.platform.devices.insert("/dev/null");
  f.platform.files["/dev/null"] = "";
  f.platform.files[kStorePath] = Store(kSix, "SigFile=/w/sig1\r\nSig2File=/dev/null\r\n");
  f.ReadAt(0);
  f.StopAt(5000);
  EXPECT_EQ(f.Run(), 0);
  EXPECT_TRUE(f.platform.notes.empty());
  EXPECT_EQ(f.platform.watched_reads, std::vector<std::string>{"/w/sig1"});
  EXPECT_EQ(f.Rotations(), 2u);
}

}  // namespace
}  // namespace plumo

namespace plumo {
namespace {

// A restart goes on with the round that the store's .seen file keeps, as --print does.
TEST(WatchRun, ARestartGoesOnWithTheSavedRound) {
  for (int trial = 0; trial < 10; ++trial) {
    Fixture f;
    f.platform.clock_readings.erase(f.platform.clock_readings.begin(),
                                    f.platform.clock_readings.begin() + trial * 50);
    f.ReadAt(2000);
    f.ReadAt(4000);
    f.StopAt(10000);
    ASSERT_EQ(f.Run(), 0);
    std::vector<std::string> drawn = f.read;
    // The last rotation has no reader, so its entry is taken from the file: two read and one
    // written make three.
    drawn.push_back(EntryOf(f.platform.files["/w/sig1"]));
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_TRUE(f.platform.files.count("/w/Plumo.ini.seen"));

    // Started again: its start's entry and two more, the rest of the round.
    f.read.clear();
    f.platform.watch_script.clear();
    // The fake's clock runs on between the two runs, so the second script counts from where the
    // first one ended.
    const int64_t now = f.platform.watch_clock;
    for (int64_t at : {2000, 4000, 6000}) f.ReadAt(now + at);
    f.StopAt(now + 10000);
    ASSERT_EQ(f.Run(), 0);
    drawn.insert(drawn.end(), f.read.begin(), f.read.end());
    // Three entries before the restart and three after it are all six only if the second session
    // took up the round where the first had left it.
    EXPECT_EQ(std::set<std::string>(drawn.begin(), drawn.end()).size(), 6u) << "trial " << trial;
  }
}

// A store whose closing separators carry tags.
std::string TaggedStore(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string body;
  for (const auto& [entry, tags] : entries) body += entry + "\r\n;" + tags + "\r\n";
  return "[Files]\r\nMailClient=mail\r\nSigFile=/w/sig1\r\nSig2File=/w/sig2\r\n" +
         Lines({"[Header]", "head", ";", "[Body]", ";"}) + body;
}

TEST(WatchRun, TheFilterChoosesAndRelaxesAsPrintDoes) {
  struct Case {
    const char* name;
    EntryFilter filter;
    std::set<std::string> may_draw;
    std::vector<std::string> notes;
  };
  const std::set<std::string> all = {"w1", "h1", "w2", "w3"};
  // "Work" in the store has to match the filter's "work". When no entry has the wanted tag, only
  // that wish is dropped: the exclusion of "home" still holds and h1 stays out.
  const Case cases[] = {
      {"no filter", {}, all, {}},
      {"a tag", {{"work"}, {}, {}}, {"w1", "w2", "w3"}, {}},
      {"an exclusion", {{}, {"work"}, {}}, {"h1"}, {}},
      {"a tag no entry has: drawn without it, said once",
       {{"nope"}, {"home"}, {}},
       {"w1", "w2", "w3"},
       {"no entry passes #nope; drawn without them"}},
      {"nothing left even so: the header alone, said once",
       {{}, {"work", "home"}, {}},
       {},
       {"no entry passes -#work -#home; the signature is the header alone"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.platform.files[kStorePath] =
        TaggedStore({{"w1", " #work"}, {"h1", " #home"}, {"w2", " #Work #x"}, {"w3", "#work"}});
    for (int i = 0; i < 9; ++i) f.ReadAt(2000 * (i + 1));
    f.StopAt(30000);
    WatchOptions options;
    options.filter = c.filter;
    ASSERT_EQ(f.Run(options), 0) << c.name;
    // One note for the whole run, although nine reads each bring a rotation.
    EXPECT_EQ(f.platform.notes, c.notes) << c.name;
    // Has to leave here: the loop below advances by the size of this set and would never end with
    // an empty one.
    if (c.may_draw.empty()) {
      EXPECT_EQ(f.platform.files["/w/sig1"], kHeader) << c.name;
      EXPECT_EQ(f.platform.files["/w/sig2"], kHeader) << c.name;
      continue;
    }
    ASSERT_EQ(f.read.size(), 9u) << c.name;
    for (size_t start = 0; start + c.may_draw.size() <= f.read.size(); start += c.may_draw.size()) {
      std::set<std::string> round(f.read.begin() + start,
                                  f.read.begin() + start + c.may_draw.size());
      // Equal sets mean that each permitted entry came once in the round and no other came. With
      // four entries the nine reads hold two whole rounds, and the ninth is not looked at.
      EXPECT_EQ(round, c.may_draw) << c.name << ", round from read " << start;
    }
  }
}

TEST(WatchRun, WithStoreTheWatcherIsThatStoresAndWritesBesideIt) {
  Fixture f;
  // Differs from the store's folder on purpose: the relative name sig1 must lead to /s/sig1,
  // beside the store, and not into the directory the watcher was started from.
  f.platform.working_directory = "/elsewhere";
  f.platform.files.erase(kStorePath);
  f.platform.files["/s/Plumo.ini"] = Store(kSix, "SigFile=sig1\r\nSig2File=/s/sig2\r\n");
  f.StopAt(1000);
  WatchOptions options;
  options.store = "/s/Plumo.ini";
  ASSERT_EQ(f.Run(options), 0) << f.platform.standard_error;
  EXPECT_NE(EntryOf(f.platform.files["/s/sig1"]), "");
  EXPECT_EQ(f.platform.watched_reads, (std::vector<std::string>{"/s/sig1", "/s/sig2"}));
  EXPECT_EQ(f.platform.watched_changes, std::vector<std::string>{"/s/Plumo.ini"});

  // The first run has ended and taken its mark along, so one is set by hand for --stop to find;
  // `options` still names the store in /s.
  f.platform.watchers_running.insert("/s/Plumo.ini");
  options.stop = true;
  EXPECT_EQ(f.Run(options), 0);
  EXPECT_TRUE(f.platform.watchers_running.empty()) << "--stop reaches that store's watcher";
}

}  // namespace
}  // namespace plumo
