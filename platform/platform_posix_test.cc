/*
 * Checks the system platform against real files, links, pipes, locks and signals in a scratch
 * directory. Most of the tests are about replacement: a new file is written beside its target,
 * closed, and put in place, and then the target's content, mode, owner, attributes and links are
 * compared. Tests of signals and locks fork a child that builds its own platform and reports over
 * a pipe; the parent waits for that byte before it acts, then looks at how the child ended and
 * which files remain. Tests that need root or a feature of the file system skip themselves where
 * it is missing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"
#include "platform/replacing_file.h"
#include "platform/result_codes.h"
#include "tests/scratch_directory.h"
#include "tests/unwritable_directory.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

// Every test gets a platform and an empty scratch directory of its own, so the file counts in the
// tests start from nothing.
class PosixPlatformTest : public ::testing::Test {
 protected:
  // Writes `content` to `path` through CreateBeside and Replace; returns the replacement.
  Replacement WriteBeside(const std::string& path, Placement placement,
                          const std::string& content) {
    Replacement replacement;
    int code = 0;
    auto file = platform->CreateBeside(path, placement, &replacement, &code);
    EXPECT_NE(file, nullptr) << path << ": " << code;
    // EXPECT_NE does not stop the helper, so it has to leave here before it uses a null file.
    if (!file) return replacement;
    EXPECT_EQ(file->Write(content), 0);
    // The order is fixed: the content is written and the file closed before Replace gives it the
    // target's name.
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(platform->Replace(replacement), 0);
    return replacement;
  }
  // Counts the direct entries of whatever kind, so links, fifos and forgotten new files are
  // included; what lies in subdirectories is not.
  size_t FilesIn(const fs::path& directory) {
    return std::distance(fs::directory_iterator(directory), fs::directory_iterator());
  }

  std::unique_ptr<Platform> platform = MakeSystemPlatform();
  ScratchDirectory dir;
};

// Leftovers are found beside the store's final target, never through a link of that
// name, which is no file a writer made.
TEST_F(PosixPlatformTest, TextLinesEndInLf) { EXPECT_EQ(platform->LineEnd(), "\n"); }

// Three names look like leftovers and one is found. The store's link leads to real/Plumo.ini, so
// the file ending in uvwxyz, beside the link, does not count; the name ending in link12 is in the
// right folder but is itself a link.
TEST_F(PosixPlatformTest, LeftoversAreBesideTheFinalTargetAndNoLinks) {
  fs::create_directory(dir / "real");
  dir.Write("real/Plumo.ini", "");
  dir.Write("real/Plumo.ini.plumo-abcdef", "");
  fs::create_symlink("real/Plumo.ini", dir / "Plumo.ini");
  dir.Write("Plumo.ini.plumo-uvwxyz", "");
  fs::create_symlink("Plumo.ini.plumo-abcdef", dir / "real/Plumo.ini.plumo-link12");
  std::vector<Leftover> found = platform->LeftoversOf(dir / "Plumo.ini");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, dir / "real/Plumo.ini.plumo-abcdef");
}

TEST_F(PosixPlatformTest, AFileOnThePathIsAMissingDirectory) {
  dir.Write("file", "x");
  // Reading and creating must agree: a regular file in the middle of the path gives 3, path not
  // found, in both.
  for (bool create : {false, true}) {
    int code = 0;
    auto file = create ? platform->Create(dir / "file/below", &code)
                       : platform->OpenForReading(dir / "file/below", &code);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(code, 3);
  }
}

TEST_F(PosixPlatformTest, FullDiskIsCode101) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  int code = 0;
  // /dev/full can be opened like any file but fails every write for lack of space, so the error
  // has to come from Write and not from Create.
  auto file = platform->Create("/dev/full", &code);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Write("line\r\n"), 101);
}

// The two modes are 0640 and 0200. Under 0200 an ordinary user could not read the new file back if
// it had the target's mode from the start, so the mode must arrive only with Replace.
TEST_F(PosixPlatformTest, ReplacementGetsTheTargetsRightsOnlyOnceWritten) {
  // A target its owner may not even read still takes its new content, and keeps its mode.
  for (fs::perms rights : {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                           fs::perms::owner_write}) {
    dir.Write("store", "old");
    fs::permissions(dir / "store", rights);
    Replacement replacement;
    int code = 0;
    auto file =
        platform->CreateBeside(dir / "store", Placement::kBesideTarget, &replacement, &code);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("new"), 0);
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(ReadWholeFile(replacement.temp_path), "new") << "readable until it takes its place";
    EXPECT_EQ(platform->Replace(replacement), 0);
    EXPECT_EQ(fs::status(dir / "store").permissions() & fs::perms::all, rights);
    // Under 0200 the test could not read its own result, so the rights are widened once the mode
    // has been compared.
    fs::permissions(dir / "store", fs::perms::owner_all);
    EXPECT_EQ(dir.Read("store"), "new");
  }
  // A new file gets the rights of any new file.
  mode_t mask = umask(022);
  WriteBeside(dir / "fresh", Placement::kBesideTargetOrInPlace, "x");
  umask(mask);
  // A new file asks for 0666, and the umask of 022 takes away writing for group and others: 0644.
  EXPECT_EQ(fs::status(dir / "fresh").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST_F(PosixPlatformTest, ReplacementKeepsTheOwnerWhereAllowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  dir.Write("sig", "old");
  // The numbers need not belong to an account. A file that root creates would normally belong to
  // root, so finding 1234 and 5678 afterwards shows they were carried over.
  ASSERT_EQ(chown((dir / "sig").c_str(), 1234, 5678), 0);
  WriteBeside(dir / "sig", Placement::kBesideTargetOrInPlace, "new");
  struct stat info;
  ASSERT_EQ(stat((dir / "sig").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 1234u);
  EXPECT_EQ(info.st_gid, 5678u);
}

// A link planted by another user in a shared directory such as /tmp leads no write
// elsewhere; the user's own link there, and any link elsewhere, is followed.
TEST_F(PosixPlatformTest, AForeignLinkInASharedDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a link to another user";
  fs::create_directory(dir / "shared");
  // Writable by everyone and sticky, as /tmp is; this is what makes the directory count as shared.
  ASSERT_EQ(chmod((dir / "shared").c_str(), 01777), 0);
  dir.Write("target", "mine");
  fs::create_symlink(dir / "target", dir / "shared/planted");
  // lchown changes the link itself; chown would follow it and give away the target.
  ASSERT_EQ(lchown((dir / "shared/planted").c_str(), 1234, 1234), 0);
  fs::create_symlink(dir / "target", dir / "shared/own");
  Replacement replacement;
  int code = 0;
  // The refusal comes when the file is opened, before there is anything to write to, so the target
  // keeps its content.
  EXPECT_EQ(platform->CreateBeside(dir / "shared/planted", Placement::kBesideTargetOrInPlace,
                                   &replacement, &code),
            nullptr);
  EXPECT_EQ(code, result_code::kPathNotFound);
  EXPECT_EQ(dir.Read("target"), "mine");
  WriteBeside(dir / "shared/own", Placement::kBesideTargetOrInPlace, "new");
  EXPECT_EQ(dir.Read("target"), "new");
  // Following the user's own link must replace the file behind it and leave the link as it was.
  EXPECT_TRUE(fs::is_symlink(dir / "shared/own"));
}

// A replaced file keeps its extended attributes, as cp --preserve=xattr keeps them.
TEST_F(PosixPlatformTest, ReplacementKeepsExtendedAttributes) {
  dir.Write("sig", "old");
  const char value[] = "kept";
  // The length 4 leaves out the closing null, so getxattr returns 4 below and the zeroed buffer
  // ends the string for the comparison.
  if (setxattr((dir / "sig").c_str(), "user.plumo", value, 4, 0) != 0) {
    GTEST_SKIP() << "this file system takes no user attributes";
  }
  WriteBeside(dir / "sig", Placement::kBesideTargetOrInPlace, "new");
  // A second replacement, with the other placement: the attribute must pass from the first new
  // file to the next one.
  WriteBeside(dir / "sig", Placement::kBesideTarget, "newer");
  char read[16] = {};
  EXPECT_EQ(getxattr((dir / "sig").c_str(), "user.plumo", read, sizeof read), 4);
  EXPECT_STREQ(read, "kept");
  EXPECT_EQ(dir.Read("sig"), "newer");
}

TEST_F(PosixPlatformTest, SymbolicLinks) {
  fs::create_directory(dir / "real");
  dir.Write("real/sig", "old");
  dir.Write("victim", "not to be touched");
  fs::create_symlink("real/sig", dir / "relative");
  // `chain` leads to `relative`, which leads to real/sig, so two links have to be resolved, one
  // absolute and one relative to its own folder.
  fs::create_symlink(dir / "relative", dir / "chain");
  fs::create_symlink("nowhere", dir / "dangling");
  fs::create_symlink("victim", dir / "Plumo.tmp");
  fs::create_symlink("elsewhere", dir / "dangling.tmp");

  // The final target is replaced; every link stays.
  Replacement replacement = WriteBeside(dir / "chain", Placement::kBesideTargetOrInPlace, "new");
  // The new file has to be in the final target's folder and not beside the link, since a rename
  // works only within one file system.
  EXPECT_TRUE(fs::equivalent(fs::path(replacement.temp_path).parent_path(), dir / "real"));
  EXPECT_TRUE(fs::is_symlink(dir / "chain"));
  EXPECT_TRUE(fs::is_symlink(dir / "relative"));
  EXPECT_EQ(dir.Read("real/sig"), "new");
  WriteBeside(dir / "relative", Placement::kBesideTarget, "newer");
  EXPECT_EQ(dir.Read("real/sig"), "newer");
  // A link that leads nowhere gets the file it names.
  WriteBeside(dir / "dangling", Placement::kBesideTargetOrInPlace, "created");
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ(dir.Read("nowhere"), "created");
  // A working file's name is replaced, never followed.
  WriteBeside(dir / "Plumo.tmp", Placement::kBesideName, "header");
  // A link to a missing name is replaced like one to an existing file. Had it been followed,
  // "elsewhere" would now exist.
  WriteBeside(dir / "dangling.tmp", Placement::kBesideName, "header");
  EXPECT_FALSE(fs::is_symlink(dir / "Plumo.tmp"));
  EXPECT_EQ(dir.Read("Plumo.tmp"), "header");
  EXPECT_EQ(dir.Read("victim"), "not to be touched");
  EXPECT_FALSE(dir.Exists("elsewhere"));
  // A link to the same file gives that file's identity.
  EXPECT_TRUE(
      SameFile(*platform->IdentityOf(dir / "chain"), *platform->IdentityOf(dir / "real/sig")));
}

TEST_F(PosixPlatformTest, WriteIntoAPipeWithoutReaderIsABrokenPipe) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // With the only reading end closed, a write raises SIGPIPE, which would end the test program if
  // MakeSystemPlatform had not set it to be ignored. The write then fails with an error that
  // becomes kBrokenPipe.
  close(pipe_ends[0]);
  Replacement replacement;
  int code = 0;
  auto file = platform->CreateBeside("/dev/fd/" + std::to_string(pipe_ends[1]),
                                     Placement::kBesideTargetOrInPlace, &replacement, &code);
  ASSERT_NE(file, nullptr) << code;
  EXPECT_EQ(file->Write("nobody reads this"), result_code::kBrokenPipe);
  file->Close();
  close(pipe_ends[1]);
}

TEST_F(PosixPlatformTest, WhatIsNoRegularFileIsWrittenInPlace) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Opened without waiting, since no writer is there yet. Once a reader exists, opening the fifo
  // for writing does not block either.
  int reader = open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const std::string through_proc = "/dev/fd/" + std::to_string(pipe_ends[1]);
  // A device, a named pipe and a pipe reached through /dev/fd: replacing one of these by a regular
  // file would cut off whoever reads from it.
  for (const std::string& target : {std::string("/dev/null"), dir / "fifo", through_proc}) {
    Replacement replacement;
    int code = 0;
    auto file =
        platform->CreateBeside(target, Placement::kBesideTargetOrInPlace, &replacement, &code);
    ASSERT_NE(file, nullptr) << target << ": " << code;
    EXPECT_TRUE(replacement.in_place()) << target;
    EXPECT_EQ(file->Write("in place"), 0);
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(platform->Replace(replacement), 0);
  }
  char got[32] = {};
  // "in place" is 8 bytes. They arrive only if the write went into the existing fifo or pipe and
  // not into a new file.
  EXPECT_EQ(read(reader, got, sizeof got), 8);
  EXPECT_EQ(read(pipe_ends[0], got, sizeof got), 8);
  EXPECT_EQ(std::string(got, 8), "in place");
  close(reader);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  // The fifo is the one entry left: no new file was made beside it. The device is looked at as
  // well, because root could have replaced it.
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(PosixPlatformTest, FileInADirectoryThatTakesNoNewFilesIsWrittenInPlace) {
  dir.Write("sig", "old");
  UnwritableDirectory lock(dir.path().string());
  if (!lock.active()) GTEST_SKIP() << "this file system cannot make a directory unwritable";
  Replacement replacement;
  int code = 0;
  auto file =
      platform->CreateBeside(dir / "sig", Placement::kBesideTargetOrInPlace, &replacement, &code);
  ASSERT_NE(file, nullptr) << code;
  // Without the right to add a name to the directory, the existing file can still be written, and
  // this placement allows that.
  EXPECT_TRUE(replacement.in_place());
  EXPECT_EQ(file->Write("new"), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(dir.Read("sig"), "new");
  // The store is replaced whole or not at all.
  EXPECT_EQ(platform->CreateBeside(dir / "sig", Placement::kBesideTarget, &replacement, &code),
            nullptr);
  EXPECT_EQ(code, 5);
}

TEST_F(PosixPlatformTest, OpeningAFifoNeverWaitsForAWriter) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  int code = 0;
  // A plain open of a fifo for reading would block here until a writer came, and the test would
  // hang.
  auto file = platform->OpenForReading(dir / "fifo", &code);
  ASSERT_NE(file, nullptr);
  char byte;
  EXPECT_EQ(file->Read(&byte, 1, &code), 0) << "no writer: the end at once";
  EXPECT_FALSE(platform->IsOrdinaryFile(dir / "fifo"));
}

TEST_F(PosixPlatformTest, TerminatingSignalRemovesNewFilesBeside) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal_number);
    dir.Write("sig", "old");
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    // The child leaves by _exit or by the signal. Neither runs destructors, so it cannot delete
    // the scratch directory that the parent still uses.
    if (child == 0) {
      // A fresh program: its own handlers, two files beside and one already in place.
      std::unique_ptr<Platform> own = MakeSystemPlatform();
      Replacement kept, replaced;
      int code = 0;
      // `kept` is never put in place, so its new file must go with the signal; `replaced` is
      // finished and must stay.
      auto a = own->CreateBeside(dir / "sig", Placement::kBesideTargetOrInPlace, &kept, &code);
      auto b = own->CreateBeside(dir / "done", Placement::kBesideTarget, &replaced, &code);
      if (!a || !b || b->Close() != 0 || own->Replace(replaced) != 0) _exit(2);
      // Sent only when both files are made, so the parent neither counts nor kills too early.
      if (write(report[1], "r", 1) != 1) _exit(3);
      pause();
      _exit(4);
    }
    // The parent gives up its own copy of the writing end. If the child dies before it reports,
    // the read then returns 0 and the test fails instead of hanging.
    close(report[1]);
    char ready = 0;
    ASSERT_EQ(read(report[0], &ready, 1), 1);
    close(report[0]);
    EXPECT_EQ(FilesIn(dir.path()), 3u) << "sig, done, and sig's new file";
    kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must end by the signal itself and not by an ordinary exit, so that whoever started
    // it sees the true cause.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(FilesIn(dir.path()), 2u);
    EXPECT_EQ(dir.Read("sig"), "old");
    EXPECT_TRUE(dir.Exists("done"));
    // The next signal's turn starts again from `sig` alone; otherwise the counts of 3 and 2 would
    // not hold.
    fs::remove(dir / "done");
  }
}

// The page's file holds the one-time code: nobody but this user may read it or reach it.
TEST_F(PosixPlatformTest, APrivateFileIsTheUsersAloneInAPrivateFolder) {
  // The variable belongs to the whole test program, so its value, or its absence, is put back at
  // the end.
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = saved ? saved : "";
  fs::create_directory(dir / "runtime");
  fs::create_directory(dir / "open");
  fs::create_directory(dir / "foreign");
  fs::create_directory_symlink(dir / "runtime", dir / "link");
  // chmod is not subject to the umask, so the folders have exactly the modes that the cases depend
  // on.
  chmod((dir / "runtime").c_str(), 0700);
  chmod((dir / "open").c_str(), 0755);
  chmod((dir / "foreign").c_str(), 0700);
  // Giving the folder away works only with the right to do so, normally as root. Otherwise it
  // still belongs to this user with mode 0700, and the table below expects it to be used.
  const bool foreign_owned = chown((dir / "foreign").c_str(), 65534, 65534) == 0;
  // `used` says whether the file must be directly in that folder. A folder open to others, a link,
  // another user's folder and a relative path are passed over, and the file gets a private folder
  // made for it.
  const struct {
    std::string runtime;
    bool used;
  } kCases[] = {{dir / "runtime", true},           {dir / "open", false}, {dir / "link", false},
                {dir / "foreign", !foreign_owned}, {"relative", false},   {"", false}};
  for (const auto& [runtime, used] : kCases) {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    int code = 0;
    std::unique_ptr<PrivateFile> file = platform->CreatePrivateFile(".html", "code", &code);
    ASSERT_NE(file, nullptr) << runtime << ": " << code;
    const fs::path path = file->path();
    struct stat info;
    // lstat does not follow links, so a link in the file's place would fail the next check.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u) << path;
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(path.parent_path() == fs::path(runtime), used) << runtime << ": " << path;
    struct stat folder;
    ASSERT_EQ(lstat(path.parent_path().c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    // None of the rights of group and others may be set on the folder, whether it was found or
    // made: 0700 passes, 0755 does not.
    EXPECT_EQ(folder.st_mode & 077, 0u) << path;
    EXPECT_EQ(folder.st_uid, geteuid());
    // Destroying the object is what removes the file, along with a folder that was made for it.
    file.reset();
    EXPECT_FALSE(fs::exists(path));
    if (!used) {
      EXPECT_FALSE(fs::exists(path.parent_path())) << "the folder made for it stays";
    }
  }
  if (saved) {
    setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

TEST_F(PosixPlatformTest, ReplacementsEndTheirRegistrationSoALaterNewFileIsStillRemoved) {
  // A long-running plumo-edit gui makes many stores and replacements; each one put in
  // place must give its slot back, or a later new file would survive the signal.
  for (Placement placement : {Placement::kNewTarget, Placement::kBesideTarget,
                              Placement::kBesideTargetOrInPlace, Placement::kBesideName}) {
    SCOPED_TRACE(static_cast<int>(placement));
    // A directory for each placement, so each count starts at nothing.
    ScratchDirectory scratch;
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    if (child == 0) {
      std::unique_ptr<Platform> own = MakeSystemPlatform();
      // Twenty replacements are finished before the one that stays open. If finished ones kept
      // their slots, the late file might find none and would outlive the signal.
      for (int i = 0; i < 20; ++i) {
        const std::string store = scratch / ("store" + std::to_string(i));
        // kNewTarget is for a name that does not exist yet; the other placements get an old file
        // to replace.
        if (placement != Placement::kNewTarget) scratch.Write("store" + std::to_string(i), "old");
        Replacement made;
        int code = 0;
        auto file = own->CreateBeside(store, placement, &made, &code);
        if (!file || file->Close() != 0 || own->Replace(made) != 0) _exit(2);
      }
      Replacement pending;
      int code = 0;
      auto file = own->CreateBeside(scratch / "late", Placement::kNewTarget, &pending, &code);
      if (!file || write(report[1], "r", 1) != 1) _exit(3);
      pause();
      _exit(4);
    }
    close(report[1]);
    char ready = 0;
    ASSERT_EQ(read(report[0], &ready, 1), 1);
    close(report[0]);
    EXPECT_EQ(FilesIn(scratch.path()), 21u) << "20 stores and the late one's new file";
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(FilesIn(scratch.path()), 20u);
    // The late file never got its name, and its new file is gone too: 21 entries become 20.
    EXPECT_FALSE(scratch.Exists("late"));
  }
}

TEST_F(PosixPlatformTest, AShutdownTheProgramHandlesIsAskedForAndEndsWithItsValue) {
  dir.Write("sig", "old");
  int asked[2];
  ASSERT_EQ(pipe(asked), 0);
  pid_t child = fork();
  if (child == 0) {
    std::unique_ptr<Platform> own = MakeSystemPlatform();
    Replacement pending;
    int code = 0;
    auto file = own->CreateBeside(dir / "sig", Placement::kBesideTarget, &pending, &code);
    if (!file) _exit(2);
    {
      // The request only sends a byte, and the child goes on running; what a shutdown means is
      // left to the program.
      auto handling = own->HandleShutdown([&] {
        if (write(asked[1], "a", 1) != 1) _exit(3);
      });
      // There can be one handling at a time: a second is refused while the first is held.
      if (!handling || own->HandleShutdown([] {}) != nullptr) _exit(4);
      raise(SIGTERM);
      raise(SIGINT);
      // Both requests reach the program, which is still there to take them.
      pollfd wait{asked[0], POLLIN, 0};
      char got[2];
      for (char& byte : got) {
        // Two bytes must come, one for SIGTERM and one for SIGINT. The limit of 10 seconds turns a
        // lost request into exit code 5 instead of a test that hangs.
        if (poll(&wait, 1, 10000) != 1 || read(asked[0], &byte, 1) != 1) _exit(5);
      }
    }
    // Without the value, SIGTERM ends the program and takes the new file with it.
    raise(SIGTERM);
    // Reached only if the signal did not end the program; the parent then sees an ordinary exit
    // and fails.
    _exit(6);
  }
  close(asked[1]);
  int status = 0;
  // No ready byte is needed here: the child raises its signals itself, so its end is all there is
  // to wait for.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(asked[0]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  EXPECT_EQ(dir.Read("sig"), "old");
}

}  // namespace
}  // namespace plumo

namespace plumo {
namespace {

// Another process's hold on a saved round: this one waits its time, then gives up, while
// the writers' lock stays free; once that process ends, the lock is free again.
TEST_F(PosixPlatformTest, ARoundLockHeldByAnotherProcessIsGivenUpOnAfterItsWait) {
  dir.Write("Plumo.ini", "[Files]\r\n");
  const std::string store = dir / "Plumo.ini";
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  if (child == 0) {
    // The child must close its own copy of the writing end, or its read below would never see the
    // pipe's end and it would wait forever.
    close(release[1]);
    std::unique_ptr<Platform> own = MakeSystemPlatform();
    int code = 0;
    std::unique_ptr<RoundLock> lock = own->TryLockRound(store, 0, &code);
    if (!lock || write(ready[1], "h", 1) != 1) _exit(2);
    char byte;
    // Nothing is ever written to this pipe. The read returns when the parent closes its end, or
    // when the parent dies, so the child cannot be left behind holding the lock.
    while (read(release[0], &byte, 1) > 0) {
    }
    // _exit skips the lock's destructor, so the lock becomes free by the end of the process alone,
    // which is the case to be tested.
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char held = 0;
  // Once this byte has arrived the child surely holds the lock, and the attempt below cannot get
  // in first.
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);

  int code = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform->TryLockRound(store, 100, &code), nullptr);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(code, result_code::kLockViolation);
  // The limit is 10 ms under the 100 ms asked for, which leaves room for small differences in
  // timing.
  EXPECT_GE(waited, std::chrono::milliseconds(90)) << "it gives the holder its time";
  EXPECT_LT(waited, std::chrono::seconds(2)) << "and no more";
  // The lock returned is a temporary, so it is given back at the end of this statement.
  EXPECT_NE(platform->TryLockWriters(store, &code), nullptr) << code;

  // This ends the child's read. Only after waitpid is its lock known to be gone, so the next
  // attempt may use a wait of 0.
  close(release[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(platform->TryLockRound(store, 0, &code), nullptr) << code;
  // Nothing made but the store's lock file.
  EXPECT_EQ(FilesIn(dir.path()), 2u);
}

// A round's file made for the first time has the store's mode and owner, not the umask's
// and this user's: the store's other writers must be able to replace it.
TEST_F(PosixPlatformTest, AFileMadeForAnotherTakesItsModeAndOwner) {
  dir.Write("Plumo.ini", "[Files]\r\n");
  const std::string store = dir / "Plumo.ini";
  // Under the umask of 022 set below, a new file could not have group writing by itself: 0666
  // would become 0644. Finding 0664 shows that the mode was taken from the store.
  ASSERT_EQ(chmod(store.c_str(), 0664), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(store.c_str(), 4242, 4343), 0);
  }
  const mode_t umask_before = umask(022);
  for (const char* state : {"missing", "there, with another mode"}) {
    ReplacingFile seen(*platform, store + ".seen", Placement::kBesideName);
    // Called before the content is written and committed, so the file has the store's access from
    // the moment it gets its name.
    seen.TakeAccessOf(store);
    seen.Write("0000000000000001\n");
    ASSERT_EQ(seen.Commit(), 0) << state;
    struct stat info;
    ASSERT_EQ(stat((store + ".seen").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0664u) << state;
    if (root) {
      EXPECT_EQ(info.st_uid, 4242u) << state;
      EXPECT_EQ(info.st_gid, 4343u) << state;
    }
    // Prepares the second turn, in which the file exists with 0600; that mode must give way to the
    // store's 0664.
    chmod((store + ".seen").c_str(), 0600);
  }
  umask(umask_before);
}

}  // namespace
}  // namespace plumo
