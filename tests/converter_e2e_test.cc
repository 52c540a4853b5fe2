// The built plumo1_2, run in a scratch directory with real files; then plumo on what it wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "converter/messages.h"
#include "converter/usage.h"
#include "tests/program_runner.h"
#include "tests/scratch_directory.h"
#include "tests/text_lines.h"
#include "tests/unwritable_directory.h"

namespace plumo {
namespace {

// Differs from what the data files here convert to, so a conversion that went through would show.
const std::string kOldStore = Lines({"[Files]", "Sigs=1", "[Body]", ";", "my only signature", ";"});
const std::string kUnchanged = "\nPlumo.ini was left unchanged.\n";

// The files in `directory` but the store's lock file, which the writers' lock leaves.
std::ptrdiff_t FilesIn(const std::filesystem::path& directory) {
  // The iterator does not go into subdirectories, so one counts as a single entry. Skipping the
  // lock file keeps the counts before and after a run comparable, whether or not the run made one.
  return std::count_if(
      std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator(),
      [](const auto& entry) { return entry.path().filename() != "Plumo.ini.lock"; });
}

// Gives each test its own scratch directory, in which Run starts the programs. Tests of refused
// runs write their data file first, then call WriteOldStore, then pass the run to ExpectUnchanged,
// which relies on the contents and count WriteOldStore left.
class ConverterEndToEnd : public ::testing::Test {
 protected:
  ProgramRun Run(const std::string& program = PLUMO1_2_EXE,
                 const std::vector<std::string>& arguments = {},
                 bool close_standard_output = false) {
    RunOptions options = UserRunIn(dir.path().string());
    options.arguments = arguments;
    options.close_standard_output = close_standard_output;
    return RunProgram(program, options);
  }
  // `first_line` is the message just ahead of the closing note. The output is matched at its start
  // and its end, so what lies between may vary. The file count catches temporary files or backups
  // left beside the store.
  void ExpectUnchanged(const ProgramRun& run, const std::string& first_line) {
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.standard_error.starts_with("Plumo95 1.x to 2.0 ")) << run.standard_error;
    EXPECT_TRUE(run.standard_error.ends_with("\n" + first_line + kUnchanged)) << run.standard_error;
    EXPECT_EQ(dir.Read("Plumo.ini"), kOldStore);
    EXPECT_EQ(FilesIn(dir.path()), files_before);
  }
  // Call this after the other files are in place: a file added later would look like one the run
  // left.
  void WriteOldStore() {
    dir.Write("Plumo.ini", kOldStore);
    files_before = FilesIn(dir.path());
  }

  ScratchDirectory dir;
  std::ptrdiff_t files_before = 0;
};

TEST_F(ConverterEndToEnd, ConvertsAndThenPlumoRotatesOverEveryCountedEntry) {
  // Either line-end convention, with or without a byte-order mark: the store and the
  // signatures keep the data file's convention, and no written file starts with a mark.
  struct Case {
    const char* name;
    std::string prefix;
    std::string (*lines)(std::initializer_list<std::string_view>);
  } cases[] = {
      {"CR LF", "", Lines}, {"LF", "", LfLines}, {"byte-order mark", "\xEF\xBB\xBF", Lines}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = c.lines;
    // A `;` closes a signature, and three are closed, which gives Sigs=3. The last line has no `;`
    // after it, so it is carried over but not counted. Text after a leading `;` is not kept: the
    // line under [Files] is dropped, and the one under [Body] becomes the bare `;` that opens the
    // section.
    dir.Write(
        "Plumo.dat",
        c.prefix + lines({"[Files]", "; version 1 settings", NativePath(RECORDING_CLIENT_EXE),
                          "sig.txt", "[Header]", "-- ", "Ada", ";", "[Body]", "; the signatures",
                          "one", ";", "two", "lines", ";", "three", ";", "never counted"}));
    // Filler unlike a real store, so remains of it in the new store would show in the exact
    // comparison.
    dir.Write("Plumo.ini", std::string(3000, 'o'));
    ProgramRun run = Run();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.standard_error.ends_with(
        "\nConversion complete!\nTime Interval setting was not copied.\n"
        "Use Plumo Editor for modifications.\n" +
        BackupNote()))
        << run.standard_error;
    EXPECT_EQ(dir.Read("Plumo.ini.bak"), std::string(3000, 'o'));
    EXPECT_EQ(dir.Read("Plumo.ini"), lines({"[Files]",
                                            "MailClient=" + NativePath(RECORDING_CLIENT_EXE),
                                            "SigFile=sig.txt",
                                            "Time=30",
                                            "Auto=1",
                                            "Sigs=3",
                                            " ",
                                            "[Header]",
                                            "-- ",
                                            "Ada",
                                            ";",
                                            "",
                                            "[Body]",
                                            ";",
                                            "one",
                                            ";",
                                            "two",
                                            "lines",
                                            ";",
                                            "three",
                                            ";",
                                            "never counted"}));

    // Each rotation must give the whole header followed by one counted signature; an entry made
    // from the uncounted line is not in the set.
    const std::set<std::string> entries = {lines({"-- ", "Ada", "one"}),
                                           lines({"-- ", "Ada", "two", "lines"}),
                                           lines({"-- ", "Ada", "three"})};
    std::set<std::string> seen;
    // The order of the entries is left open: plumo runs until all three were seen, 200 times at
    // most. Running out shows in the comparison after the loop.
    for (int i = 0; i < 200 && seen.size() < entries.size(); ++i) {
      // Removed first, so that a log from an earlier pass cannot satisfy the wait below.
      std::filesystem::remove(dir / "mail-client.log");
      ProgramRun rotation = Run(PLUMO_EXE);
      ASSERT_EQ(rotation.exit_code, 0) << rotation.standard_error;
      ASSERT_TRUE(entries.count(dir.Read("sig.txt"))) << dir.Read("sig.txt");
      ASSERT_TRUE(entries.count(rotation.standard_output)) << rotation.standard_output;
      seen.insert(dir.Read("sig.txt"));
      // Waiting also keeps a slow client from writing its log after the next pass has removed it,
      // which would end that pass's wait too early.
      ASSERT_TRUE(WaitForFile(dir / "mail-client.log", 10));
    }
    EXPECT_EQ(seen, entries);
  }
}

TEST_F(ConverterEndToEnd, SecondRunReplacesTheStoreEntirely) {
  dir.Write("Plumo.dat", Lines({"[Files]", "m1", "s1", "[Header]", "h", ";", "[Body]", "a", ";",
                                "b", ";", "c", ";"}));
  ASSERT_EQ(Run().exit_code, 0);
  // No [Header] and one signature in place of three, so a section or a count left from the first
  // run would break the exact match.
  dir.Write("Plumo.dat", Lines({"[Files]", "m2", "s2", "[Body]", "d", ";"}));
  ASSERT_EQ(Run().exit_code, 0);
  EXPECT_EQ(dir.Read("Plumo.ini"), Lines({"[Files]", "MailClient=m2", "SigFile=s2", "Time=30",
                                          "Auto=1", "Sigs=1", " ", "[Body]", ";", "d", ";"}));
}

TEST_F(ConverterEndToEnd, UnusableDataFileLeavesTheStoreAndNothingBeside) {
  struct Case {
    const char* name;
    std::optional<std::string> data_file;
    std::string message;
  };
  const Case cases[] = {
      {"missing data file", std::nullopt, "Plumo.dat was not found!"},
      {"data file without [Body]", Lines({"[Files]", "m", "s", "[Header]", "h", ";"}),
       "Plumo.dat has no [Body] section!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "Plumo.dat");
    if (c.data_file) dir.Write("Plumo.dat", *c.data_file);
    WriteOldStore();
    ExpectUnchanged(Run(), c.message);
  }
}

TEST_F(ConverterEndToEnd, HelpAndVersionAnswerAndTouchNothing) {
  // This data file would convert, so an option that failed to stop the conversion would change the
  // store.
  dir.Write("Plumo.dat", Lines({"[Files]", "m", "s", "[Body]", "a", ";"}));
  WriteOldStore();
  const ProgramTexts texts = ConverterTexts();
  struct Case {
    std::vector<std::string> arguments;
    bool close_standard_output;
    std::string text;  // on standard output; with it closed, shown as a message
  } cases[] = {
      {{"--help"}, false, texts.help},
      {{"-h"}, false, texts.help},
      {{"--version"}, false, texts.version},
      {{"--version"}, true, texts.version},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back() + (c.close_standard_output ? ", output closed" : ""));
    ProgramRun run = Run(PLUMO1_2_EXE, c.arguments, c.close_standard_output);
    EXPECT_EQ(run.exit_code, 0);
    // With standard output closed, the text arrives on standard error instead, under the caption.
    if (c.close_standard_output) {
      EXPECT_EQ(run.standard_error, ConverterCaption() + "\n" + c.text);
    } else {
      EXPECT_EQ(run.standard_output, c.text);
      EXPECT_EQ(run.standard_error, "");
    }
    EXPECT_EQ(dir.Read("Plumo.ini"), kOldStore);
    EXPECT_EQ(FilesIn(dir.path()), files_before);
  }
}

TEST_F(ConverterEndToEnd, OtherArgumentsAreIgnored) {
  dir.Write("Plumo.dat", Lines({"[Files]", "m", "s", "[Body]", "a", ";"}));
  // -v is ignored although --version is an option, unlike -h, which works as --help. With no store
  // beforehand, the conversion creates one.
  ProgramRun run = Run(PLUMO1_2_EXE, {"%U", "-v", "/?"});
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(dir.Read("Plumo.ini"), Lines({"[Files]", "MailClient=m", "SigFile=s", "Time=30",
                                          "Auto=1", "Sigs=1", " ", "[Body]", ";", "a", ";"}));
}

TEST_F(ConverterEndToEnd, UnwritableDirectoryLeavesTheStore) {
  dir.Write("Plumo.dat", Lines({"[Body]", "a", ";"}));
  WriteOldStore();
  // Made after the files are written, since the directory must still take them, and held until the
  // checks are done.
  UnwritableDirectory lock(dir.path().string());
  if (!lock.active()) GTEST_SKIP() << "this file system cannot make a directory unwritable";
  ExpectUnchanged(Run(), "An I/O error occured.  Error#: 5");
}

TEST_F(ConverterEndToEnd, WriteProtectedStoreIsLeftUnchanged) {
  namespace fs = std::filesystem;
  dir.Write("Plumo.dat", Lines({"[Body]", "a", ";"}));
  WriteOldStore();
  // The directory stays writable here, so it is the store's own permissions that must stop the
  // replacement.
  fs::permissions(dir / "Plumo.ini", fs::perms::owner_read | fs::perms::group_read);
  ProgramRun run = Run();
  fs::permissions(dir / "Plumo.ini", fs::perms::owner_read | fs::perms::owner_write);
  ExpectUnchanged(run, "An I/O error occured.  Error#: 5");
}

TEST_F(ConverterEndToEnd, LinkedStoreHasItsTargetReplacedAndKeepsTheLink) {
  namespace fs = std::filesystem;
  fs::create_directory(dir / "dotfiles");
  dir.Write("dotfiles/Plumo.ini", kOldStore);
  std::error_code error;
  // The target is relative to the link's own directory. The error_code form reports a refusal
  // instead of throwing, so the test can be skipped.
  fs::create_symlink(fs::path("dotfiles") / "Plumo.ini", dir / "Plumo.ini", error);
  if (error) GTEST_SKIP() << "this system cannot make a symbolic link here: " << error.message();
  dir.Write("Plumo.dat", Lines({"[Files]", "m", "s", "[Body]", "a", ";"}));
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(fs::is_symlink(dir / "Plumo.ini"));
  EXPECT_EQ(dir.Read("dotfiles/Plumo.ini"),
            Lines({"[Files]", "MailClient=m", "SigFile=s", "Time=30", "Auto=1", "Sigs=1", " ",
                   "[Body]", ";", "a", ";"}));
  // The new store alone: no temporary file or backup stays beside the target.
  EXPECT_EQ(FilesIn(dir / "dotfiles"), 1);
}

TEST_F(ConverterEndToEnd, NoStoreIsCreatedWhenTheDataFileIsMissing) {
  ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 1);
  // Stricter than FilesIn: not even a lock file may be left.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace plumo
