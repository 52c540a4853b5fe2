// The rounds of the built plumo --print, across separate runs, on real files: every
// entry once before any comes again, through store edits, damaged or unwritable round
// files, and runs at once.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "signature/seen_keys.h"
#include "tests/rotator_e2e_fixture.h"
#include "tests/unwritable_directory.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

// A store body with the header "-- ", "Ada" and each entry closed by a bare separator, so without
// tags or rules.
std::string BodyOf(const std::vector<std::string>& entries) {
  std::string body = Lines({"[Header]", "-- ", "Ada", ";", "", "[Body]", ";"});
  for (const std::string& entry : entries) body += Lines({entry, ";"});
  return body;
}

class PrintRounds : public RotatorEndToEnd {
 protected:
  // Sets no Rev, so the header comes first; Print relies on that to find the entry.
  void WriteEntries(const std::vector<std::string>& entries) {
    WriteStore(Lines({"SigFile=sig.txt"}), BodyOf(entries));
  }
  // The entry one --print prints; "" when it printed no whole signature.
  std::string Print() {
    ProgramRun run = RunWith({"--print"});
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_error, "");
    const std::string prefix = "-- \nAda\n";
    if (!run.standard_output.starts_with(prefix) || !run.standard_output.ends_with("\n")) return "";
    // Drops the header and the last line break. "-- \nAda\none\n" has 12 characters, the prefix 8,
    // so 12 - 8 - 1 = 3 are kept: "one". Output that stops after the header wraps the count round
    // to the maximum and gives "".
    return run.standard_output.substr(prefix.size(),
                                      run.standard_output.size() - prefix.size() - 1);
  }
  // Starts a separate process for each entry, one after the other, so that whatever one run knows
  // of the earlier ones it has from the files.
  std::vector<std::string> Prints(int count) {
    std::vector<std::string> printed;
    for (int i = 0; i < count; ++i) printed.push_back(Print());
    return printed;
  }
  // Runs plumo-edit on the same store, with `input` as its standard input, in place of a user's
  // edit between two draws.
  ProgramRun Edit(const std::vector<std::string>& arguments, const std::string& input = "") {
    RunOptions options = UserRunIn(dir.path().string());
    options.arguments = arguments;
    options.standard_input = input;
    return RunProgram(PLUMO_EDIT_EXE, options);
  }
};

const std::vector<std::string> kFive = {"one", "two", "three", "four", "five"};

TEST_F(PrintRounds, NRunsOnNEntriesGiveNDifferentEntriesRoundAfterRound) {
  WriteEntries(kFive);
  const std::vector<std::string> printed = Prints(15);
  for (size_t start = 0; start < printed.size(); start += kFive.size()) {
    // Five runs that give a set of all five entries cannot have repeated one. The 15 runs are
    // checked as runs 0 to 4, 5 to 9 and 10 to 14.
    const std::set<std::string> round(printed.begin() + start,
                                      printed.begin() + start + kFive.size());
    EXPECT_EQ(round, std::set<std::string>(kFive.begin(), kFive.end())) << "from run " << start;
  }
  // The sets above do not see a repeat across the border of two rounds, such as runs 4 and 5. This
  // does.
  for (size_t i = 1; i < printed.size(); ++i) EXPECT_NE(printed[i], printed[i - 1]) << i;
  // The round's file holds the round, and has the store's mode.
  EXPECT_TRUE(ParseSeenKeys(dir.Read("Plumo.ini.seen")));
  EXPECT_EQ(fs::status(dir / "Plumo.ini.seen").permissions(),
            fs::status(dir / "Plumo.ini").permissions());
  EXPECT_TRUE(LeftBehind(dir.path()).empty());
}

TEST_F(PrintRounds, ARoundGoesOnAcrossAStoreEdit) {
  WriteEntries({"one", "two", "three", "four"});
  std::vector<std::string> printed = Prints(2);
  ProgramRun add = Edit({"add"}, "five\n");
  ASSERT_EQ(add.exit_code, 0) << add.standard_error;
  // Two of the four entries are used and one is added, so exactly three are left in the round. Had
  // the edit started a new round, an entry already printed could come again here.
  const std::vector<std::string> rest = Prints(3);
  std::set<std::string> expected = {"one", "two", "three", "four", "five"};
  for (const std::string& entry : printed) expected.erase(entry);
  EXPECT_EQ(std::set<std::string>(rest.begin(), rest.end()), expected)
      << "the round's unused entries and the new one";
}

// A round's file that is damaged, missing or cannot be written starts a new round or
// keeps none: a signature still, exit status 0, nothing said.
TEST_F(PrintRounds, ADamagedMissingOrUnwritableRoundFileStillGivesASignature) {
  auto write = [](const fs::path& path, const std::string& content) {
    // The stream is a temporary: the file is emptied, written and closed within this statement,
    // before the next run reads it.
    std::ofstream(path, std::ios::binary) << content;
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
  };
  const Case cases[] = {
      {"missing", [](const fs::path& seen) { fs::remove(seen); }},
      {"a binary mess",
       [&](const fs::path& seen) { write(seen, std::string("\0\x9f\xff\x1a\r\n", 6)); }},
      {"a key too long", [&](const fs::path& seen) { write(seen, "00000000000000001\n"); }},
      {"over-long", [&](const fs::path& seen) { write(seen, std::string(1 << 20, 'a')); }},
      {"write-protected",
       [](const fs::path& seen) { fs::permissions(seen, fs::perms::owner_read); }},
      {"a directory",
       [](const fs::path& seen) {
         // The name has to be free first, since a directory cannot be made where a file stands.
         fs::remove(seen);
         fs::create_directory(seen);
       }},
  };
  for (const Case& c : cases) {
    WriteEntries(kFive);
    // Two runs put a round in progress into the file, so that there is something to spoil.
    Prints(2);
    c.spoil(dir / "Plumo.ini.seen");
    EXPECT_NE(Print(), "") << c.name;
    EXPECT_TRUE(LeftBehind(dir.path()).empty()) << c.name;
    // Gives the owner full rights again before the removal. This throws when nothing has the name,
    // so each case, "missing" too, must end with a round file or a directory there.
    fs::permissions(dir / "Plumo.ini.seen", fs::perms::owner_all, fs::perm_options::add);
    // Also removes the directory of the last case, and lets the next case begin without a round.
    fs::remove_all(dir / "Plumo.ini.seen");
  }
}

TEST_F(PrintRounds, AFolderThatTakesNoNewFileStillGivesASignature) {
  WriteEntries(kFive);
  // Makes the round's file while the folder still takes new ones; its content is the yardstick for
  // the end.
  Prints(1);
  const std::string before = dir.Read("Plumo.ini.seen");
  UnwritableDirectory lock(dir.path().string());
  if (!lock.active()) GTEST_SKIP() << "this file system cannot make a directory unwritable";
  // With no round kept, an entry may come again, so only its presence is checked.
  for (int i = 0; i < 3; ++i) EXPECT_NE(Print(), "");
  EXPECT_EQ(dir.Read("Plumo.ini.seen"), before) << "rounds are not kept";
}

// Another program that holds the round's lock holds up no signature: --print waits its
// short while, then prints and keeps no round.
TEST_F(PrintRounds, ARoundLockHeldElsewhereStillGivesASignatureAndKeepsNoRound) {
  WriteEntries(kFive);
  Prints(1);
  const std::string before = dir.Read("Plumo.ini.seen");
  RunOptions options = UserRunIn(dir.path().string());
  // The holder keeps the lock until its input ends, which is when sleep exits after 3 seconds. The
  // loop waits up to 200 times 0.02 seconds, about 4, for its first output, so that --print starts
  // while the lock is held. The streams of the background programs are redirected away from the
  // test's own.
  options.arguments = {"-c",
                       "(sleep 3 </dev/null 2>/dev/null) | \"$HOLD\" Plumo.ini >held.out 2>&1 &"
                       "for i in $(seq 200); do [ -s held.out ] && break; sleep 0.02; done;"
                       "cat held.out; \"$PLUMO\" --print"};
  // The paths reach the script as variables in quotes, so a space in a build directory does not
  // split them.
  options.environment["HOLD"] = HOLD_ROUND_LOCK_EXE;
  options.environment["PLUMO"] = PLUMO_EXE;
  ProgramRun run = RunProgram("/bin/sh", options);
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  // "held" in front proves that the lock was taken. A holder that failed would have printed
  // "cannot:" and its code, and the test would have shown nothing about a busy lock.
  EXPECT_TRUE(run.standard_output.starts_with("held\n-- \nAda\n")) << run.standard_output;
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(dir.Read("Plumo.ini.seen"), before);
}

TEST_F(PrintRounds, TwentyRunsAtOnceLeaveARoundFileThatParses) {
  WriteEntries(kFive);
  std::vector<std::thread> runs;
  // Sized before the first thread starts and not changed afterwards, because each thread writes to
  // its own element through a reference. The results are read only after every thread has been
  // joined.
  std::vector<ProgramRun> results(20);
  for (ProgramRun& result : results) {
    runs.emplace_back([&] {
      RunOptions options = UserRunIn(dir.path().string());
      options.arguments = {"--print"};
      result = RunProgram(PLUMO_EXE, options);
    });
  }
  for (std::thread& run : runs) run.join();
  for (const ProgramRun& run : results) {
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_TRUE(run.standard_output.starts_with("-- \nAda\n")) << run.standard_output;
  }
  const std::optional<std::vector<uint64_t>> keys = ParseSeenKeys(dir.Read("Plumo.ini.seen"));
  // Stops the test here if the file does not parse, since the lines below look into the keys.
  ASSERT_TRUE(keys);
  EXPECT_GE(keys->size(), 1u);
  // How many keys remain depends on how the runs overlapped, so only the range is fixed: at least
  // one, and no more than there are entries.
  EXPECT_LE(keys->size(), kFive.size());
  EXPECT_TRUE(LeftBehind(dir.path()).empty());
}

}  // namespace
}  // namespace plumo
