#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/platform.h"
#include "tests/scratch_directory.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

class PosixPlatformTest : public ::testing::Test {
 protected:
  std::unique_ptr<Platform> platform = MakeSystemPlatform();
  ScratchDirectory dir;
};

TEST_F(PosixPlatformTest, AFileOnThePathIsAMissingDirectory) {
  dir.Write("file", "x");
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
  auto file = platform->Create("/dev/full", &code);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Write("line\r\n"), 101);
}

TEST_F(PosixPlatformTest, ReplaceKeepsAccessRights) {
  dir.Write("store", "old");
  const auto rights = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(dir / "store", rights);
  Replacement replacement;
  int code = 0;
  auto file = platform->CreateBeside(dir / "store", Placement::kBesideTarget, &replacement, &code);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(platform->Replace(replacement), 0);
  EXPECT_EQ(fs::status(dir / "store").permissions() & fs::perms::all, rights);
}

}  // namespace
}  // namespace plumo
