/*
 * Checks ExpandHome on a fake console whose variables and users the tests set themselves, so no
 * expected value depends on the machine that runs them.
 */
#include "page/home_expansion.h"

#include <gtest/gtest.h>

#include "edits/messages.h"
#include "platform/fake_console.h"

namespace plumo {
namespace {

// Each case gets a fresh console with HOME set and bob as the one user added. "~bo/x" shows that a
// name must match whole, not as the start of bob, and "a~/b" that a ~ counts only as the first
// character.
TEST(ExpandHome, TildeIsTheUsersHomeAndTildeNameThatUsersWhereTheSystemKnowsIt) {
  const struct {
    std::string value;
    bool names_supported;
    std::string expanded;
    std::string warning;
  } cases[] = {
      {"~", true, "/home/ada", ""},
      {"~/.signature", true, "/home/ada/.signature", ""},
      {"~\\sig.txt", true, "/home/ada\\sig.txt", ""},
      {"~bob/.signature", true, "/srv/bob/.signature", ""},
      {"~bob", true, "/srv/bob", ""},
      {"~bo/x", true, "~bo/x", message::PageNoSuchUser("bo")},
      {"~nobody-here/sig.txt", true, "~nobody-here/sig.txt",
       message::PageNoSuchUser("nobody-here")},
      {"a~/b", true, "a~/b", ""},
      {"/home/ada/~bob", true, "/home/ada/~bob", ""},
      // Windows: ~ alone is the user's own home, ~name is said to stay as typed.
      {"~/sig.txt", false, "/home/ada/sig.txt", ""},
      {"~bob/sig.txt", false, "~bob/sig.txt", message::PageOnlyOwnHome("bob")},
  };
  for (const auto& c : cases) {
    FakeConsole console;
    console.environment["HOME"] = "/home/ada";
    console.user_homes["bob"] = "/srv/bob";
    console.user_homes_supported = c.names_supported;
    const ExpandedHome expanded = ExpandHome(console, c.value);
    EXPECT_EQ(expanded.value, c.expanded) << c.value;
    EXPECT_EQ(expanded.warning, c.warning) << c.value;
  }
}

// One console is changed step by step, so each expectation rests on the variables set before it:
// first none, then USERPROFILE alone, then an empty HOME beside it, and last a filled HOME that
// wins.
TEST(ExpandHome, TheOwnHomeIsHomeElseUserprofileElseTildeStays) {
  FakeConsole console;
  EXPECT_EQ(ExpandHome(console, "~/sig.txt").value, "~/sig.txt");
  console.environment["USERPROFILE"] = "C:\\Users\\ada";
  EXPECT_EQ(ExpandHome(console, "~\\sig.txt").value, "C:\\Users\\ada\\sig.txt");
  console.environment["HOME"] = "";
  EXPECT_EQ(ExpandHome(console, "~\\sig.txt").value, "C:\\Users\\ada\\sig.txt");
  console.environment["HOME"] = "/home/ada";
  EXPECT_EQ(ExpandHome(console, "~/sig.txt").value, "/home/ada/sig.txt");
}

}  // namespace
}  // namespace plumo
