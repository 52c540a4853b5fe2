/*
 * Runs LocateStore and NameInStoreFolder on a fake platform, over a table of options and then with
 * no working directory.
 */
#include "rotator/store_location.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"

namespace plumo {
namespace {

// An empty option and Plumo.ini reach the same path but differ in the folder: sig stays sig for
// the first and becomes /home/ada/sig for the second. The root row checks that joining gives /sig,
// without a doubled separator.
TEST(StoreLocation, TheStoreAndWhereItsRelativeNamesStart) {
  struct Case {
    std::string store_option;
    std::string path;
    std::string names_folder;
    std::string shown_name;
    // SigFile=sig, SigFile=/abs/sig, and Sig2File empty (standard output), as read.
    std::string sig, absolute, standard_output;
  } cases[] = {
      {"", "/home/ada/Plumo.ini", "", "Plumo.ini", "sig", "/abs/sig", ""},
      {"/s/other.ini", "/s/other.ini", "/s", "/s/other.ini", "/s/sig", "/abs/sig", ""},
      {"sub/Plumo.ini", "/home/ada/sub/Plumo.ini", "/home/ada/sub", "sub/Plumo.ini",
       "/home/ada/sub/sig", "/abs/sig", ""},
      {"Plumo.ini", "/home/ada/Plumo.ini", "/home/ada", "Plumo.ini", "/home/ada/sig", "/abs/sig",
       ""},
      {"/Plumo.ini", "/Plumo.ini", "/", "/Plumo.ini", "/sig", "/abs/sig", ""},
  };
  for (const Case& c : cases) {
    FakePlatform files;
    files.working_directory = "/home/ada";
    const std::optional<StoreLocation> location = LocateStore(files, c.store_option);
    // An assertion that stops the test, since the lines below dereference the location.
    ASSERT_TRUE(location) << c.store_option;
    EXPECT_EQ(location->path, c.path);
    EXPECT_EQ(location->names_folder, c.names_folder);
    EXPECT_EQ(location->shown_name, c.shown_name);
    EXPECT_EQ(NameInStoreFolder(files, *location, "sig"), c.sig);
    EXPECT_EQ(NameInStoreFolder(files, *location, "/abs/sig"), c.absolute);
    EXPECT_EQ(NameInStoreFolder(files, *location, ""), c.standard_output);
  }
}

TEST(StoreLocation, AnUnknownWorkingDirectoryIsNeededOnlyForARelativeStore) {
  struct NoWorkingDirectory : FakePlatform {
    std::optional<std::string> WorkingDirectory() override { return std::nullopt; }
  } files;
  EXPECT_FALSE(LocateStore(files, ""));
  EXPECT_FALSE(LocateStore(files, "sub/Plumo.ini"));
  // An absolute store succeeds because LocateStore asks for the working directory only when the
  // option is empty or relative.
  ASSERT_TRUE(LocateStore(files, "/s/Plumo.ini"));
  EXPECT_EQ(LocateStore(files, "/s/Plumo.ini")->path, "/s/Plumo.ini");
}

}  // namespace
}  // namespace plumo
