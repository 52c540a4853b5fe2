/*
 * Fills a fake platform's PATH table and checks what InstalledClients returns: the programs found,
 * their paths, their order and the terminal flag. The fake stands in for the real PATH, so the
 * results do not depend on the machine that runs the tests.
 */
#include "clients/installed_clients.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"

namespace plumo {
namespace {

TEST(InstalledClients, EachProgramOnPathIsFoundWithWhetherItNeedsATerminal) {
  FakePlatform platform;
  platform.on_path = {{"evolution", "/usr/bin/evolution"},
                      {"thunderbird", "/opt/tb/thunderbird"},
                      {"aerc", "/usr/bin/aerc"},
                      {"sylpheed", "/usr/bin/sylpheed"}};
  const std::vector<InstalledClient> found = InstalledClients(platform);
  // sylpheed is on PATH too but yields no entry. ASSERT stops the test on a wrong size, since the
  // indexing below needs three elements.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].kind, ClientKind::kThunderbird);
  EXPECT_EQ(found[0].path, "/opt/tb/thunderbird");
  EXPECT_FALSE(found[0].in_terminal);
  EXPECT_EQ(found[1].kind, ClientKind::kAerc);
  EXPECT_TRUE(found[1].in_terminal);
  EXPECT_EQ(found[2].kind, ClientKind::kEvolution);
  EXPECT_FALSE(found[2].in_terminal);
}

TEST(InstalledClients, NoneOnPathIsNoneFound) {
  FakePlatform platform;
  EXPECT_TRUE(InstalledClients(platform).empty());
}

}  // namespace
}  // namespace plumo
