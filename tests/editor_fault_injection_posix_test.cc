// plumo-edit killed in the middle of its writes: strace stops it at a chosen write.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

#include "tests/editor_e2e_fixture.h"
#include "tests/strace.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

// Checks that a store is replaced whole or not at all when the editor dies while writing. A test
// makes an old store and the finished new one, then repeats the import with a kill at different
// writes and accepts either of the two, byte for byte. Each round must put the old store back and
// clear what the killed run left behind.
class EditorFaultInjection : public EditorEndToEnd {
 protected:
  // Runs plumo-edit under strace, killed at its `write`-th write system call.
  ProgramRun KilledAtWrite(int write, std::vector<std::string> arguments) {
    RunOptions options;
    options.working_directory = dir.path().string();
    // strace counts the write calls and sends SIGKILL at the chosen one, which the program cannot
    // catch. Its own trace goes to /dev/null to stay out of the captured output.
    options.arguments = {"-f",          "-qq",
                         "-o",          "/dev/null",
                         "-e",          "trace=write",
                         "-e",          "inject=write:signal=KILL:when=" + std::to_string(write),
                         PLUMO_EDIT_EXE};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    // LeakSanitizer cannot work under ptrace.
    options.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    return RunProgram(kStrace, options);
  }
  void RemoveLeftovers() {
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      std::string name = entry.path().filename().string();
      // The dot at the end matters: it spares Plumo.ini itself and the quotes file.
      if (name.starts_with("Plumo.ini.")) fs::remove(entry.path());
    }
  }
};

TEST_F(EditorFaultInjection, KillDuringALargeImportLeavesTheOldStore) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  Init();
  ASSERT_EQ(Edit({"add"}, "the old entry\n").exit_code, 0);
  const std::string old_store = dir.Read("Plumo.ini");
  {
    // The enclosing block closes the stream, so the file is complete before the import reads it.
    std::ofstream quotes(dir / "quotes", std::ios::binary);
    for (int i = 0; i < 100000; ++i) {
      quotes << "Fortune number " << i << ", with a line of an ordinary length\n%\n";
    }
  }
  // The finished store, from a run to its end.
  ASSERT_EQ(Edit({"import", "quotes"}).exit_code, 0);
  const std::string new_store = dir.Read("Plumo.ini");
  ASSERT_NE(new_store, old_store);

  int killed = 0;
  int old_kept = 0;
  for (int write : {1, 2, 10, 40, 80, 120, 160, 180}) {
    dir.Write("Plumo.ini", old_store);
    ProgramRun run = KilledAtWrite(write, {"import", "quotes"});
    // 128 + 9 is the exit code for death by SIGKILL. A run that finishes before its chosen write
    // is not counted as killed.
    killed += run.exit_code == 128 + 9;
    std::string store = dir.Read("Plumo.ini");
    ASSERT_TRUE(store == old_store || store == new_store)
        << "killed at write " << write << ": a store of " << store.size() << " bytes";
    old_kept += store == old_store;
    if (run.exit_code == 128 + 9 && write < 100) {
      EXPECT_EQ(store, old_store) << write;
    }
    RemoveLeftovers();
  }
  // The five points below 100, which are 1, 2, 10, 40 and 80, must each hit a running import.
  EXPECT_GE(killed, 5);
  EXPECT_GE(old_kept, killed - 1)
      << "only the last writes, after the store was replaced, may leave the new one";
  std::cout << killed << " kills: " << old_kept << " left the old store\n";
}

}  // namespace
}  // namespace plumo
