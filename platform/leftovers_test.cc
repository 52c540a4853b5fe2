#include "platform/leftovers.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"

namespace plumo {
namespace {

// Only the store's own new files, named as CreateBeside names them, and only those old
// enough; never the scratch file of `edit`, a round's state file or its new files.
TEST(RemoveLeftovers, RemovesOnlyTheFilesCreateBesideNamesOldEnough) {
  FakePlatform fake;
  fake.links["/a/link"] = "/s/Plumo.ini";
  for (const char* name :
       {"/s/Plumo.ini", "/s/Plumo.ini.plumo-a1B2c3", "/s/Plumo.ini.plumo-young1",
        "/s/Plumo.ini.plumo-12345", "/s/Plumo.ini.plumo-1234567", "/s/Plumo.ini.entry.plumo-abcdef",
        "/s/Plumo.ini.seen.plumo-abcdef", "/s/Plumo.ini.lock", "/s/Other.ini.plumo-abcdef"}) {
    fake.files[name] = "x";
  }
  fake.file_ages["/s/Plumo.ini.plumo-a1B2c3"] = 61;
  fake.file_ages["/s/Plumo.ini.plumo-young1"] = 59;
  RemoveLeftovers(fake, "/a/link", 60);
  EXPECT_EQ(fake.removed, std::vector<std::string>{"/s/Plumo.ini.plumo-a1B2c3"});
  fake.removed.clear();
  RemoveLeftovers(fake, "/a/link", 0);
  EXPECT_EQ(fake.removed, std::vector<std::string>{"/s/Plumo.ini.plumo-young1"});
}

}  // namespace
}  // namespace plumo
