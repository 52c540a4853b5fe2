// What no edit may do to a store, shown by the faults that would make it: writers at
// once, files that are no stores, and reads that fail.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <iostream>
#include <set>

#include "tests/editor_e2e_fixture.h"
#include "tests/sanitizers.h"
#include "tests/strace.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

class StoreSafety : public EditorEndToEnd {
 protected:
  // Runs `script` with /bin/sh in the scratch directory; $EDIT is plumo-edit.
  ProgramRun Shell(const std::string& script) {
    RunOptions options = UserRunIn(dir.path().string());
    options.arguments = {"-c", script};
    options.environment["EDIT"] = PLUMO_EDIT_EXE;
    return RunProgram("/bin/sh", options);
  }
  // Runs `program` with `arguments` under strace, with `fault` injected into the calls
  // on the files of the scratch directory only: the dynamic loader's and the sanitizers'
  // own calls are not the program's work.
  ProgramRun Injected(const std::string& fault, const std::string& program,
                      std::vector<std::string> arguments, std::optional<std::string> input,
                      bool on_given_files = true) {
    RunOptions options = UserRunIn(dir.path().string());
    options.arguments = {"-f", "-qq", "-o", "/dev/null"};
    for (const char* name : {"Plumo.ini", "Plumo.dat", "quotes"}) {
      if (on_given_files) options.arguments.insert(options.arguments.end(), {"-P", dir / name});
    }
    options.arguments.insert(options.arguments.end(), {"-e", "inject=" + fault, program});
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.standard_input = std::move(input);
    options.environment["ASAN_OPTIONS"] = "detect_leaks=0";
    return RunProgram(kStrace, options);
  }
  std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  int64_t Entries() {
    ProgramRun run = Edit({"list"});
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    return std::count(run.standard_output.begin(), run.standard_output.end(), '\n');
  }
};

TEST_F(StoreSafety, TwentyAddsAtOnceGiveTwentyEntries) {
  Init();
  ProgramRun run = Shell(
      "for i in $(seq 1 20); do echo \"entry $i\" | \"$EDIT\" add & done; wait");
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(Entries(), 20);
  EXPECT_EQ(Edit({"check"}).exit_code, 0);
  EXPECT_EQ(Names(), (std::set<std::string>{"Plumo.ini"}));
}

// Two names of one store share its lock: a writer through either waits for the other.
// flock(1) holds the lock as plumo-edit takes it, on the store's directory.
TEST_F(StoreSafety, ASecondWriterWaitsThroughAnyLinkAndThenGivesUp) {
  if (system("command -v flock >/dev/null") != 0) GTEST_SKIP() << "flock(1) is not installed";
  Init();
  fs::create_directory(dir / "elsewhere");
  fs::create_symlink(dir / "Plumo.ini", dir / "elsewhere/link.ini");
  ProgramRun waited = Shell(
      "flock . sleep 2 & sleep 0.5; echo waited | \"$EDIT\" --store elsewhere/link.ini add; "
      "status=$?; wait; exit $status");
  EXPECT_EQ(waited.exit_code, 0) << waited.standard_error;
  EXPECT_NE(waited.standard_error.find("waiting for another program that is changing link.ini"),
            std::string::npos)
      << waited.standard_error;
  EXPECT_EQ(Entries(), 1);

  const std::string before = dir.Read("Plumo.ini");
  ProgramRun refused = Shell(
      "flock . sleep 12 & sleep 0.5; echo late | \"$EDIT\" add; status=$?; wait; exit $status");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.standard_error.find(
                "Plumo.ini is being changed by another program; try again."),
            std::string::npos)
      << refused.standard_error;
  EXPECT_EQ(dir.Read("Plumo.ini"), before);
}

// A FIFO, a device node and a loop of links are no stores: every command refuses them,
// at once, and leaves them as they are.
TEST_F(StoreSafety, FilesThatAreNoStoresAreRefusedAndLeft) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const bool have_device = mknod((dir / "device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  fs::create_symlink("loop", dir / "loop");
  std::vector<std::string> names = {"fifo", "loop"};
  if (have_device) names.push_back("device");
  for (const std::string& name : names) {
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"set", "Rev", "1"}, {"init"}, {"list"}, {"add"}}) {
      SCOPED_TRACE(name + " " + command[0]);
      std::vector<std::string> arguments = {"--store", name};
      arguments.insert(arguments.end(), command.begin(), command.end());
      ProgramRun run = Edit(arguments, "x\n");
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_NE(run.standard_error.find("is no ordinary file"), std::string::npos)
          << run.standard_error;
    }
  }
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir / "loop"));
  std::set<std::string> expected = {"fifo", "loop"};
  if (have_device) {
    EXPECT_TRUE(fs::is_character_file(dir / "device"));
    expected.insert("device");
  }
  EXPECT_EQ(Names(), expected);
}

// A read or a seek that fails anywhere in an edit or a conversion, and a full disk,
// leave the store as it was; an edit that went through despite the fault wrote the
// whole new store.
TEST_F(StoreSafety, AFailedReadSeekOrWriteLeavesTheStore) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  Init();
  ASSERT_EQ(Edit({"add"}, "one\n").exit_code, 0);
  ASSERT_EQ(Edit({"add"}, "two\n").exit_code, 0);
  dir.Write("quotes", "three\n%\nfour\n");
  dir.Write("Plumo.dat", Lines({"[Files]", "mutt", "sig.txt", "[Header]", "-- ", ";", "[Body]",
                                "one", ";", "two", ";"}));
  const std::string old_store = dir.Read("Plumo.ini");
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::optional<std::string> input;
  };
  const std::vector<Case> cases = {
      {PLUMO_EDIT_EXE, {"add"}, "new\n"},         {PLUMO_EDIT_EXE, {"remove", "1"}, {}},
      {PLUMO_EDIT_EXE, {"import", "quotes"}, {}}, {PLUMO_EDIT_EXE, {"set", "Rev", "1"}, {}},
      {PLUMO1_2_EXE, {}, {}},
  };
  int failed = 0;
  for (const Case& c : cases) {
    // The store a run without faults writes.
    dir.Write("Plumo.ini", old_store);
    RunOptions options = UserRunIn(dir.path().string());
    options.arguments = c.arguments;
    options.standard_input = c.input;
    ProgramRun clean = RunProgram(c.program, options);
    ASSERT_EQ(clean.exit_code, 0) << clean.standard_error;
    const std::string new_store = dir.Read("Plumo.ini");
    // Reads and seeks of the files given, and a full disk at the writes and syncs of the
    // new store (those of every file: its name is made at run time).
    const std::vector<std::pair<std::string, bool>> faults = {
        {"read:error=EIO", true},         {"lseek:error=EIO", true},
        {"pread64:error=EIO", true},      {"write:error=ENOSPC", false},
        {"fsync:error=ENOSPC", false},    {"fdatasync:error=ENOSPC", false}};
    for (const auto& [fault, on_given_files] : faults) {
      // The sanitizers' runtime writes too, and does not survive its own writes failing.
      if (!on_given_files && kUnderAddressSanitizer) continue;
      for (int when = 1; when <= 16; ++when) {
        SCOPED_TRACE(c.program + " " + (c.arguments.empty() ? "" : c.arguments[0]) + " " + fault +
                     " " + std::to_string(when));
        dir.Write("Plumo.ini", old_store);
        ProgramRun run = Injected(fault + ":when=" + std::to_string(when), c.program,
                                  c.arguments, c.input, on_given_files);
        const std::string store = dir.Read("Plumo.ini");
        if (run.exit_code == 0) {
          EXPECT_EQ(store, new_store);
        } else {
          ++failed;
          EXPECT_EQ(run.exit_code, 1) << run.standard_error;
          EXPECT_EQ(store, old_store);
        }
        // plumo1_2's backup is no leftover: it keeps the store it replaced.
        for (const std::string& name : Names()) {
          EXPECT_FALSE(name.starts_with("Plumo.ini.") && name != "Plumo.ini.bak") << name;
        }
      }
    }
  }
  std::cout << failed << " runs failed on an injected fault, each leaving the old store\n";
  EXPECT_GT(failed, 0);
}

// plumo reads its settings from its first open of the store: a failure there is the
// failure it is, never the defaults, which name other files.
TEST_F(StoreSafety, PlumoWhoseFirstOpenFailsWritesNothing) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  Init();
  ASSERT_EQ(Edit({"add"}, "one\n").exit_code, 0);
  const std::set<std::string> before = Names();
  for (const char* error : {"EMFILE", "EIO", "ENOENT", "EACCES"}) {
    SCOPED_TRACE(error);
    // The first open of Plumo.ini.
    ProgramRun run = Injected(std::string("openat:error=") + error + ":when=1", PLUMO_EXE, {}, {});
    EXPECT_EQ(run.exit_code, 1) << run.standard_error;
    EXPECT_EQ(Names(), before);
  }
}

// check finds the signature files that every run of plumo would refuse.
TEST_F(StoreSafety, CheckFindsSignatureFilesPlumoRefuses) {
  Init();
  ASSERT_EQ(Edit({"add"}, "one\n").exit_code, 0);
  fs::create_directory(dir / "a-directory");
  dir.Write("protected", "old");
  fs::permissions(dir / "protected", fs::perms::owner_read);
  for (const std::string& name :
       {dir / "a-directory", dir / "protected", std::string("/proc/version")}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Edit({"set", "SigFile", name}).exit_code, 0);
    ProgramRun check = Edit({"check"});
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_NE(check.standard_output.find("SigFile " + name + " cannot be written"),
              std::string::npos)
        << check.standard_output;
    EXPECT_EQ(Rotate().exit_code, 1) << "plumo refuses it too";
  }
  EXPECT_EQ(dir.Read("protected"), "old");
}

// edit never loses the user's text: an editor that is killed, returns at once or is
// interrupted, and a hangup of plumo-edit itself, all keep the scratch file and name it.
TEST_F(StoreSafety, EditKeepsTheTextWhateverEndsTheEditor) {
  Init();
  ASSERT_EQ(Edit({"add"}, "original\n").exit_code, 0);
  const std::string store = dir.Read("Plumo.ini");
  struct Case {
    const char* name;
    const char* script;  // the editor; $1 is the scratch file
    int exit_code;       // plumo-edit's
    const char* said;
  };
  const Case cases[] = {
      {"killed", "echo mine > \"$1\"; kill -9 $$", 1, "ended with status 137"},
      {"returns at once", "exit 0", 1, "the editor returned without waiting"},
      {"Ctrl+C goes to the editor alone",
       "trap '' INT; kill -INT $PPID; sleep 0.3; echo mine > \"$1\"; exit 1", 1,
       "ended with status 1"},
      {"hangup of plumo-edit", "echo mine > \"$1\"; kill -HUP $PPID; sleep 5", 128 + 1,
       "stopped while the editor ran"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("Plumo.ini", store);
    dir.Write("editor", std::string("#!/bin/sh\n") + c.script + "\n");
    fs::permissions(dir / "editor", fs::perms::owner_all);
    RunOptions options = UserRunIn(dir.path().string());
    options.arguments = {"edit", "1"};
    options.environment["VISUAL"] = dir / "editor";
    ProgramRun run = RunProgram(PLUMO_EDIT_EXE, options);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.standard_error;
    EXPECT_NE(run.standard_error.find(c.said), std::string::npos) << run.standard_error;
    EXPECT_EQ(dir.Read("Plumo.ini"), store);
    std::string kept;
    for (const std::string& name : Names()) {
      if (name.starts_with("Plumo.ini.entry.")) kept = name;
    }
    ASSERT_FALSE(kept.empty()) << "the scratch file is gone";
    EXPECT_NE(run.standard_error.find(kept), std::string::npos) << run.standard_error;
    if (std::string(c.script).find("mine") != std::string::npos) {
      EXPECT_EQ(dir.Read(kept), "mine\n");
    }
    fs::remove(dir / kept);
  }
}

}  // namespace
}  // namespace plumo
