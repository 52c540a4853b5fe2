/*
 * Checks the real console's user lookup against the system's own user database.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/console.h"

namespace plumo {
namespace {

using Kind = Console::UserHome::Kind;

TEST(PosixConsole, AUsersHomeIsTheirsInTheSystemsUsers) {
  std::unique_ptr<Console> console = MakeSystemConsole();
  // The user running the test serves as the known name, so none has to be fixed here.
  const passwd* me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);
  const Console::UserHome home = console->HomeOfUser(me->pw_name);
  EXPECT_EQ(home.kind, Kind::kFound);
  EXPECT_EQ(home.folder, me->pw_dir);
  // An empty name and one with a slash must also come back as unknown users.
  for (const std::string name : {"plumo-no-such-user", "", "no/such"}) {
    EXPECT_EQ(console->HomeOfUser(name).kind, Kind::kNoSuchUser) << name;
  }
}

}  // namespace
}  // namespace plumo
