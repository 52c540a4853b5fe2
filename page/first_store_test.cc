/*
 * Checks the first-start copy on a fake platform whose files are a map from path to text: a test
 * arranges the map, runs the copy and looks at what the map holds afterwards. The cases cover
 * users with and without a store, the folder made for the copy, failures of reading and writing,
 * and a store that appears during the copy. Looking beyond the home path also catches files left
 * beside the store.
 */
#include "page/first_store.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "platform/result_codes.h"

namespace plumo {
namespace {

const std::string kExample = "/opt/plumo/examples/Plumo.ini";
const std::string kExampleText =
    "[Files]\r\nSigs=1\r\n[Header]\r\n;\r\n[Body]\r\n;\r\nAda\r\n;\r\n";
const std::string kHome = "/home/user/.plumo/Plumo.ini";
const std::string kHere = "/work/Plumo.ini";

TEST(CopyExampleForFirstStart, CopiesOnlyWhereTheUserHasNoStore) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // besides the example
    std::set<std::string> directories;
    std::string expected_home;  // "" for none
  } cases[] = {
      {"no store anywhere", {}, {}, kExampleText},
      {"a store in the working directory", {{kHere, "mine"}}, {}, ""},
      {"the user's own store", {{kHome, "mine"}}, {}, "mine"},
      {"a directory named like the store", {}, {kHome}, ""},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.working_directory = "/work";
    platform.files = c.files;
    platform.files[kExample] = kExampleText;
    platform.directories = c.directories;
    platform.home_store = kHome;
    const auto before = platform.files;
    EXPECT_EQ(CopyExampleForFirstStart(platform, kExample), 0) << c.name;
    if (c.expected_home.empty()) {
      // Looked up with count, since operator[] would add the missing path and upset the size check
      // below.
      EXPECT_EQ(platform.files.count(kHome), 0u) << c.name;
    } else {
      EXPECT_EQ(platform.files[kHome], c.expected_home) << c.name;
    }
    for (const auto& [path, text] : before) {
      EXPECT_EQ(platform.files[path], text) << c.name << ": " << path;
    }
    // The condition adds one file only where nothing stood in the way: the first case goes from
    // the example alone to two files, the others keep their number.
    EXPECT_EQ(platform.files.size(), before.size() + (c.files.empty() && c.directories.empty()))
        << c.name << ": a stray file";
  }
}

TEST(CopyExampleForFirstStart, MakesTheUsersFolder) {
  FakePlatform platform;
  platform.files[kExample] = kExampleText;
  platform.home_store = kHome;
  ASSERT_EQ(CopyExampleForFirstStart(platform, kExample), 0);
  EXPECT_EQ(platform.made_directories, std::vector<std::string>{"/home/user/.plumo"});
}

TEST(CopyExampleForFirstStart, WithoutAFolderOfTheUsersOwnDoesNothing) {
  // home_store is left unset, so the function returns before it opens the example.
  FakePlatform platform;
  platform.files[kExample] = kExampleText;
  EXPECT_EQ(CopyExampleForFirstStart(platform, kExample), 0);
  EXPECT_EQ(platform.files.size(), 1u);
}

// A failure leaves no store, so that the page still offers to create one, and never a
// part of the example.
TEST(CopyExampleForFirstStart, AFailureLeavesNoStore) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> arrange;
    int code;
  } cases[] = {
      {"no example",
       [](FakePlatform& p) {
         p.files.erase(kExample);
         // The folder stays in place, so that just the file is missing.
         p.directories.insert("/opt/plumo/examples");
       },
       result_code::kFileNotFound},
      {"the example unreadable", [](FakePlatform& p) { p.read_failures_after[kExample] = 5; },
       result_code::kDiskRead},
      {"the folder takes no file",
       [](FakePlatform& p) { p.create_failures[kHome] = result_code::kAccessDenied; },
       result_code::kAccessDenied},
      {"a full disk", [](FakePlatform& p) { p.write_failures[kHome] = result_code::kDiskWrite; },
       result_code::kDiskWrite},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.files[kExample] = kExampleText;
    platform.home_store = kHome;
    c.arrange(platform);
    const auto before = platform.files;
    EXPECT_EQ(CopyExampleForFirstStart(platform, kExample), c.code) << c.name;
    // The whole maps must be equal, which rules out a partial copy under any name, not only at the
    // home path.
    EXPECT_EQ(platform.files, before) << c.name;
  }
}

TEST(CopyExampleForFirstStart, NeverReplacesAStoreMadeMeanwhile) {
  FakePlatform platform;
  platform.files[kExample] = kExampleText;
  platform.home_store = kHome;
  // The hook runs after the checks for an existing store have passed, so only the commit can still
  // notice the new one.
  platform.before_replace = [&](const Replacement&) { platform.files[kHome] = "made meanwhile"; };
  EXPECT_EQ(CopyExampleForFirstStart(platform, kExample), result_code::kFileExists);
  EXPECT_EQ(platform.files[kHome], "made meanwhile");
  // The example and the other store: nothing is left of the abandoned copy.
  EXPECT_EQ(platform.files.size(), 2u);
}

}  // namespace
}  // namespace plumo
