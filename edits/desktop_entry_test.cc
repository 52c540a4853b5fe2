/*
 * Checks the quoting of single arguments against the exact bytes expected in the file, then the
 * finished autostart entry by its start and the lines it must hold.
 */
#include "edits/desktop_entry.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

// C++ escapes the expected texts once more: four backslashes before $HOME in the literal are two
// in the file. The refused arguments hold control characters or, as in "latin\xe9", a byte that is
// not UTF-8.
TEST(DesktopExecArgumentTest, QuotesWhatTheExecLineAndTheStringValueWouldRead) {
  const struct {
    std::string argument;
    std::optional<std::string> written;
  } cases[] = {
      {"/home/ada/.plumo/Plumo.ini", "\"/home/ada/.plumo/Plumo.ini\""},
      {"/home/ada/My Mail/Plumo.ini", "\"/home/ada/My Mail/Plumo.ini\""},
      {"", "\"\""},
      {"/tmp/a'b;c&d|e>f<g*h?i#j(k)l~m", "\"/tmp/a'b;c&d|e>f<g*h?i#j(k)l~m\""},
      {"/tmp/say\"hi\"", "\"/tmp/say\\\\\"hi\\\\\"\""},
      {"/tmp/$HOME", "\"/tmp/\\\\$HOME\""},
      {"/tmp/`id`", "\"/tmp/\\\\`id\\\\`\""},
      {"/tmp/back\\slash", "\"/tmp/back\\\\\\\\slash\""},
      {"/tmp/100%u", "\"/tmp/100%%u\""},
      {"/tmp/caf\xc3\xa9", "\"/tmp/caf\xc3\xa9\""},
      {"/tmp/line\nExec=rm -rf ~", std::nullopt},
      {"/tmp/cr\r", std::nullopt},
      {"/tmp/tab\t", std::nullopt},
      {"/tmp/del\x7f", std::nullopt},
      {"/tmp/latin\xe9", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DesktopExecArgument(c.argument), c.written) << c.argument;
  }
}

TEST(WatcherAutostartEntryTest, RunsTheWatcherOfTheStoreOrIsRefused) {
  std::optional<std::string> entry =
      WatcherAutostartEntry("/usr/bin/plumo", "/home/ada/My Mail/Plumo.ini");
  ASSERT_TRUE(entry);
  // Searching backwards from position 0 can match at the very start alone.
  EXPECT_EQ(entry->rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(entry->find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(
      entry->find("\nExec=\"/usr/bin/plumo\" --watch --store \"/home/ada/My Mail/Plumo.ini\"\n"),
      std::string::npos);
  // One bad path is enough to refuse the entry, whether it is the store's or the program's.
  EXPECT_FALSE(WatcherAutostartEntry("/usr/bin/plumo", "/tmp/a\nb"));
  EXPECT_FALSE(WatcherAutostartEntry("/opt/\x01/plumo", "/tmp/Plumo.ini"));
}

}  // namespace
}  // namespace plumo
