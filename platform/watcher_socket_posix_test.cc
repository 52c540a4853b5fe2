/*
 * Checks, without opening a socket, the two things that decide where a watcher is found: the name
 * derived from a store's path and the list of folders tried.
 */
#include "platform/watcher_socket_posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/scratch_directory.h"

namespace plumo {
namespace {

TEST(WatcherSocket, OnePathOrAnotherToAFolderIsOneName) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir.path() / "store");
  std::filesystem::create_directory_symlink(dir.path() / "store", dir.path() / "link");
  // Plumo.ini is never created: only its folder is looked up with stat, and the file name is
  // hashed as text.
  const auto name = WatcherSocketNameOf(dir / "store/Plumo.ini");
  ASSERT_TRUE(name);
  EXPECT_EQ(WatcherSocketNameOf(dir / "link/Plumo.ini"), name);
  EXPECT_EQ(WatcherSocketNameOf(dir / "store/../store/Plumo.ini"), name);
  EXPECT_NE(WatcherSocketNameOf(dir / "store/Other.ini"), name);
  // A rename keeps the folder's device and inode, so the name survives the move.
  std::filesystem::rename(dir.path() / "store", dir.path() / "moved");
  EXPECT_EQ(WatcherSocketNameOf(dir / "moved/Plumo.ini"), name);
  EXPECT_FALSE(WatcherSocketNameOf(dir / "gone/Plumo.ini"));
}

// A runtime folder is used only when it is this user's and closed to others.
TEST(WatcherSocket, ARuntimeFolderOthersMayEnterIsNeverUsed) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied, because setenv below may invalidate the pointer getenv returned.
  const std::string previous = saved ? saved : "";
  ScratchDirectory runtime;
  const struct {
    mode_t mode;
    bool used;
  } cases[] = {{0700, true}, {0750, false}, {0705, false}, {0777, false}};
  for (const auto& c : cases) {
    chmod(runtime.path().c_str(), c.mode);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const std::vector<std::string> folders = WatcherSocketFolders();
    // A refused folder may give way to /run/user/UID, so the first entry's path is compared; 0750
    // & 077 leaves 050, which refuses it.
    const bool used = !folders.empty() && folders[0] == runtime / "plumo";
    EXPECT_EQ(used, c.used) << std::oct << c.mode;
    EXPECT_FALSE(folders.empty()) << "the home folder's is always there";
  }
  if (saved) {
    setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace plumo
