#include <gtest/gtest.h>

#include "platform/console.h"

namespace plumo {
namespace {

// Windows has no ~name: the page keeps it as typed and says so.
TEST(Win32Console, NoUsersHomeIsLookedUpByName) {
  std::unique_ptr<Console> console = MakeSystemConsole();
  EXPECT_EQ(console->HomeOfUser("Administrator").kind, Console::UserHome::Kind::kNotSupported);
}

}  // namespace
}  // namespace plumo
