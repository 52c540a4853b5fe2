// What no edit may do to a store, shown by the faults that would make it: writers at
// once, files that are no stores, and reads that fail.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>
#include <set>

#include "tests/editor_e2e_fixture.h"
#include "tests/other_user.h"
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
  // Runs plumo-edit with `arguments` as `user`.
  ProgramRun EditAs(const OtherUser& user, const std::vector<std::string>& arguments) {
    return user.Run(PLUMO_EDIT_EXE, arguments, UserRunIn(dir.path().string()));
  }
  // The store's new files that killed writers left.
  std::set<std::string> Leftovers() {
    std::set<std::string> names;
    for (const std::string& name : Names()) {
      if (name.starts_with("Plumo.ini.plumo-") && name.size() == 22) names.insert(name);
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
  ProgramRun run = Shell("for i in $(seq 1 20); do echo \"entry $i\" | \"$EDIT\" add & done; wait");
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(Entries(), 20);
  EXPECT_EQ(Edit({"check"}).exit_code, 0);
  EXPECT_EQ(Names(), (std::set<std::string>{"Plumo.ini", "Plumo.ini.lock"}));
}

// Two names of one store share its lock: a writer through either waits for the other.
// flock(1) holds the lock as plumo-edit takes it, on the store's lock file.
TEST_F(StoreSafety, ASecondWriterWaitsThroughAnyLinkAndThenGivesUp) {
  if (system("command -v flock >/dev/null") != 0) GTEST_SKIP() << "flock(1) is not installed";
  Init();
  fs::create_directory(dir / "elsewhere");
  fs::create_symlink(dir / "Plumo.ini", dir / "elsewhere/link.ini");
  ProgramRun waited = Shell(
      "flock Plumo.ini.lock sleep 2 & sleep 0.5; echo waited | \"$EDIT\" --store "
      "elsewhere/link.ini add; "
      "status=$?; wait; exit $status");
  EXPECT_EQ(waited.exit_code, 0) << waited.standard_error;
  EXPECT_NE(waited.standard_error.find("waiting for another program that is changing link.ini"),
            std::string::npos)
      << waited.standard_error;
  EXPECT_EQ(Entries(), 1);

  const std::string before = dir.Read("Plumo.ini");
  ProgramRun refused = Shell(
      "flock Plumo.ini.lock sleep 12 & sleep 0.5; echo late | \"$EDIT\" add; status=$?; wait; exit "
      "$status");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(
      refused.standard_error.find("Plumo.ini is being changed by another program; try again."),
      std::string::npos)
      << refused.standard_error;
  EXPECT_EQ(dir.Read("Plumo.ini"), before);
}

// Another user who may read the store and its folder holds flock on both, and tries to
// open the lock file every way: an edit goes through at once, since the writers' lock is
// on a file that only the store's writers may open.
TEST_F(StoreSafety, AnotherUserWhoCanReadTheStoreCannotHoldItsLock) {
  OtherUser attacker;
  if (!attacker.made()) GTEST_SKIP() << kNoOtherUser;
  Init();
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir / "Plumo.ini", fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read | fs::perms::others_read);
  const std::string attack =
      "import fcntl, os, sys, time\n"
      "held = []\n"
      "for name in ('.', 'Plumo.ini', 'Plumo.ini.lock'):\n"
      "  for flags in (os.O_RDONLY, os.O_RDWR, os.O_WRONLY):\n"
      "    try:\n"
      "      fd = os.open(name, flags)\n"
      "      fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
      "      held.append(name)\n"
      "      break\n"
      "    except OSError:\n"
      "      pass\n"
      "print('holding', *held, flush=True)\n"
      "for _ in range(240):\n"
      "  if os.path.exists(sys.argv[1]): break\n"
      "  time.sleep(0.05)\n";
  RunOptions options = UserRunIn(dir.path().string());
  options.arguments = {
      "-c",
      "done=$(mktemp -u); runuser -u \"$ATTACKER\" -- /usr/bin/python3 -c "
      "\"$ATTACK\" \"$done\" > ../held-$$ &"
      "for i in $(seq 100); do [ -s ../held-$$ ] && break; sleep 0.05; done;"
      "cat ../held-$$; rm -f ../held-$$;"
      "echo mine | \"$EDIT\" add; status=$?; touch \"$done\"; wait; rm -f \"$done\";"
      "exit $status"};
  options.environment["EDIT"] = PLUMO_EDIT_EXE;
  options.environment["ATTACKER"] = attacker.name();
  options.environment["ATTACK"] = attack;
  ProgramRun run = RunProgram("/bin/sh", options);
  EXPECT_EQ(run.standard_output, "holding . Plumo.ini\n") << "the attack did not run as meant";
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(run.standard_error.find("waiting for another program"), std::string::npos)
      << run.standard_error;
  EXPECT_EQ(Entries(), 1);
}

// A saved round's lock is on the store's lock file too: a user who may only read the
// store and its folder can neither make that file nor open it, so cannot hold the lock
// and keep the store's own users from keeping their rounds.
TEST_F(StoreSafety, AnotherUserWhoCanReadTheStoreCannotHoldItsRoundsLock) {
  OtherUser attacker;
  if (!attacker.made()) GTEST_SKIP() << kNoOtherUser;
  Init();
  fs::remove(dir / "Plumo.ini.lock");
  using enum fs::perms;
  fs::permissions(dir.path(), owner_all | group_read | group_exec | others_read | others_exec);
  fs::permissions(dir / "Plumo.ini", owner_read | owner_write | group_read | others_read);
  auto hold = [&](const std::vector<std::string>& as) {
    RunOptions options = UserRunIn(dir.path().string());
    options.arguments = as;
    options.arguments.insert(options.arguments.end(), {HOLD_ROUND_LOCK_EXE, dir / "Plumo.ini"});
    options.standard_input = "";
    return RunProgram(as.empty() ? HOLD_ROUND_LOCK_EXE : "/usr/sbin/runuser", options);
  };
  const std::vector<std::string> as_attacker = {"-u", attacker.name(), "--"};
  ProgramRun run = hold(as_attacker);
  EXPECT_EQ(run.standard_output, "cannot: 5\n") << "with no lock file there";
  EXPECT_FALSE(fs::exists(dir / "Plumo.ini.lock"));
  RunOptions own = UserRunIn(dir.path().string());
  own.arguments = {dir / "Plumo.ini"};
  own.standard_input = "";
  EXPECT_EQ(RunProgram(HOLD_ROUND_LOCK_EXE, own).standard_output, "held\n");
  run = hold(as_attacker);
  EXPECT_EQ(run.standard_output, "cannot: 5\n") << "with the store's lock file there";
}

// The lock file lets only the classes that may write the store open it (and the owner,
// who may make a write-protected store writable again), and belongs to the store's
// owner; a name that is no lock file of the store's writers is refused and left, at once.
TEST_F(StoreSafety, TheLockFileIsTheStoreWritersAloneAndAForeignOneIsRefused) {
  OtherUser owner;
  if (!owner.made()) GTEST_SKIP() << kNoOtherUser;
  Init();
  struct Case {
    fs::perms store;
    fs::perms lock;
  };
  using enum fs::perms;
  const Case cases[] = {
      {owner_read | owner_write | group_read | others_read, owner_read | owner_write},
      {owner_read | owner_write | group_read | group_write | others_read,
       owner_read | owner_write | group_read | group_write},
      {owner_read | group_read | group_write, owner_read | owner_write | group_read | group_write},
      {owner_read | group_read | others_read, owner_read | owner_write},
      {owner_read | owner_write | others_read | others_write,
       owner_read | owner_write | others_read | others_write},
  };
  ASSERT_EQ(chown((dir / "Plumo.ini").c_str(), owner.uid(), static_cast<gid_t>(-1)), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.store));
    fs::remove(dir / "Plumo.ini.lock");
    fs::permissions(dir / "Plumo.ini", c.store);
    // A write-protected store is refused, but under the lock.
    const bool protected_store = (c.store & (owner_write | group_write | others_write)) == none;
    ProgramRun run = Edit({"set", "Rev", "1"});
    EXPECT_EQ(run.exit_code, protected_store ? 1 : 0) << run.standard_error;
    struct stat lock;
    ASSERT_EQ(lstat((dir / "Plumo.ini.lock").c_str(), &lock), 0);
    EXPECT_EQ(lock.st_mode & 07777, static_cast<unsigned>(c.lock));
    EXPECT_EQ(lock.st_uid, owner.uid());
  }

  // The store's owner's lock file serves root too; a stranger's, a link and a FIFO do not.
  ASSERT_EQ(chown((dir / "Plumo.ini").c_str(), 0, static_cast<gid_t>(-1)), 0);
  fs::permissions(dir / "Plumo.ini", owner_read | owner_write | group_read | others_read);
  dir.Write("elsewhere", "kept");
  const std::function<void()> lock_files[] = {
      [&] {
        dir.Write("Plumo.ini.lock", "");
        chown((dir / "Plumo.ini.lock").c_str(), owner.uid(), 0);
      },
      [&] { fs::create_symlink("elsewhere", dir / "Plumo.ini.lock"); },
      [&] { mkfifo((dir / "Plumo.ini.lock").c_str(), 0600); },
  };
  for (const auto& make : lock_files) {
    fs::remove(dir / "Plumo.ini.lock");
    make();
    const std::string before = dir.Read("Plumo.ini");
    ProgramRun run = Edit({"set", "Rev", "0"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find("Plumo.ini.lock beside " + dir / "Plumo.ini" +
                                      " is no lock file of this store's writers"),
              std::string::npos)
        << run.standard_error;
    EXPECT_EQ(dir.Read("Plumo.ini"), before);
  }
  EXPECT_EQ(dir.Read("elsewhere"), "kept");
}

// flock failing as on a file system without locks is said to be that, not a folder that
// cannot be written; a folder that may be written and entered but not listed takes edits
// (the lock opened the folder, which needed it readable).
TEST_F(StoreSafety, LockFailuresSayWhatFailed) {
  Init();
  if (StraceWorks()) {
    for (const char* error : {"ENOLCK", "EPERM"}) {
      SCOPED_TRACE(error);
      const std::string before = dir.Read("Plumo.ini");
      ProgramRun run = Injected(std::string("flock:error=") + error, PLUMO_EDIT_EXE,
                                {"set", "Rev", "1"}, {}, false);
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_NE(run.standard_error.find(" gives no locks (a network file system?)"),
                std::string::npos)
          << run.standard_error;
      EXPECT_EQ(dir.Read("Plumo.ini"), before);
    }
  }
  OtherUser user;
  if (!user.made()) GTEST_SKIP() << kNoOtherUser;
  using enum fs::perms;
  fs::permissions(dir / "Plumo.ini", owner_read | owner_write | others_read | others_write);
  fs::permissions(dir / "Plumo.ini.lock", owner_read | owner_write | others_read | others_write);
  fs::permissions(dir.path(), owner_all | others_write | others_exec);
  ProgramRun run = EditAs(user, {"--store", dir / "Plumo.ini", "set", "Rev", "1"});
  fs::permissions(dir.path(), owner_all);
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(Edit({"get", "Rev"}).standard_output, "1\n");
}

// import - reads standard input before it takes the lock: while it waits there, another
// change goes through at once.
TEST_F(StoreSafety, ImportFromStandardInputHoldsNoLockWhileItWaits) {
  Init();
  ProgramRun run = Shell(
      "(sleep 3; printf 'from the pipe\\n%\\n') | \"$EDIT\" import - 2>import-err & sleep 0.5;"
      "\"$EDIT\" set Rev 1; status=$?; wait $! || status=9; cat import-err >&2; rm import-err;"
      "exit $status");
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(run.standard_error.find("waiting for another program"), std::string::npos)
      << run.standard_error;
  EXPECT_EQ(Entries(), 1);
  EXPECT_EQ(Edit({"get", "Rev"}).standard_output, "1\n");
}

// Writers killed at twenty moments of the edits of a large store: each removes the
// new store the one before left, check names the last, and the next edit removes it,
// and nothing else: neither edit's scratch file nor a name that only looks alike.
TEST_F(StoreSafety, KilledWritersLeaveNoLeftoversAfterTheNextEdit) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  // Every write counts, and AddressSanitizer's runtime makes writes of its own.
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's own writes would take the kills";
  Init();
  std::string entries;
  for (int i = 0; i < 60000; ++i)
    entries += "an entry of an ordinary length, number " + std::to_string(i) + "\n%\n";
  dir.Write("quotes", entries);
  ASSERT_EQ(Edit({"import", "quotes"}).exit_code, 0);
  const std::string store = dir.Read("Plumo.ini");
  ASSERT_GT(store.size(), 2500000u) << "twenty writes at least";
  const std::vector<std::string> others = {"Plumo.ini.entry.plumo-abcdef",
                                           "Plumo.ini.seen.plumo-abcdef", "Plumo.ini.plumo-1234567",
                                           "Plumo.ini.plumo-12345", "Plumo.ini.plumox-abcdef"};
  for (const std::string& name : others) dir.Write(name, "not a leftover");
  for (int when = 1; when <= 20; ++when) {
    SCOPED_TRACE(when);
    const char* commands[][4] = {{"add", nullptr}, {"set", "Rev", "1", nullptr}};
    const auto& command = commands[when % 2];
    std::vector<std::string> arguments;
    for (const char* const* word = command; *word; ++word) arguments.push_back(*word);
    // The writes of the new store: strace -P cannot name it, so every write counts.
    ProgramRun run = Injected("write:signal=KILL:when=" + std::to_string(when), PLUMO_EDIT_EXE,
                              arguments, "mine\n", false);
    EXPECT_EQ(run.exit_code, 128 + SIGKILL);
    EXPECT_EQ(dir.Read("Plumo.ini"), store);
    // Its own: each killed writer removed the one before under the lock.
    EXPECT_EQ(Leftovers().size(), 1u);
  }
  const std::set<std::string> leftovers = Leftovers();
  ProgramRun check = Edit({"check"});
  for (const std::string& name : leftovers) {
    EXPECT_NE(check.standard_output.find(name + " was left by a writer that was killed"),
              std::string::npos)
        << check.standard_output;
  }
  ASSERT_EQ(Edit({"add"}, "after\n").exit_code, 0);
  std::set<std::string> expected(others.begin(), others.end());
  expected.insert({"Plumo.ini", "Plumo.ini.lock", "quotes"});
  EXPECT_EQ(Names(), expected);
}

// init's new store is in its folder once init ends: the folder is synced after the
// rename, as every other replacement of the store syncs it.
TEST_F(StoreSafety, InitSyncsTheFolderAfterItsRename) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  RunOptions options = UserRunIn(dir.path().string());
  options.arguments = {"-qq",          "-o",  dir / "trace", "-e", "trace=renameat2,fsync,openat",
                       PLUMO_EDIT_EXE, "init"};
  options.environment["ASAN_OPTIONS"] = "detect_leaks=0";  // LeakSanitizer cannot run traced
  ASSERT_EQ(RunProgram(kStrace, options).exit_code, 0);
  const std::string trace = dir.Read("trace");
  const size_t renamed = trace.find("RENAME_NOREPLACE) = 0");
  ASSERT_NE(renamed, std::string::npos) << trace;
  const std::string after = trace.substr(renamed);
  std::smatch folder;
  ASSERT_TRUE(std::regex_search(after, folder, std::regex(R"(O_DIRECTORY\) = (\d+))"))) << trace;
  EXPECT_TRUE(std::regex_search(after.substr(folder.position()),
                                std::regex("fsync\\(" + folder[1].str() + "\\) += 0")))
      << trace;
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
      {PLUMO_EDIT_EXE, {"add"}, "new\n"},
      {PLUMO_EDIT_EXE, {"remove", "1"}, {}},
      {PLUMO_EDIT_EXE, {"import", "quotes"}, {}},
      {PLUMO_EDIT_EXE, {"set", "Rev", "1"}, {}},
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
        {"read:error=EIO", true},      {"lseek:error=EIO", true},
        {"pread64:error=EIO", true},   {"write:error=ENOSPC", false},
        {"fsync:error=ENOSPC", false}, {"fdatasync:error=ENOSPC", false}};
    for (const auto& [fault, on_given_files] : faults) {
      // The sanitizers' runtime writes too, and does not survive its own writes failing.
      if (!on_given_files && kUnderAddressSanitizer) continue;
      for (int when = 1; when <= 16; ++when) {
        SCOPED_TRACE(c.program + " " + (c.arguments.empty() ? "" : c.arguments[0]) + " " + fault +
                     " " + std::to_string(when));
        dir.Write("Plumo.ini", old_store);
        ProgramRun run = Injected(fault + ":when=" + std::to_string(when), c.program, c.arguments,
                                  c.input, on_given_files);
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
          EXPECT_TRUE(!name.starts_with("Plumo.ini.") || name == "Plumo.ini.lock" ||
                      name == "Plumo.ini.bak")
              << name;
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
