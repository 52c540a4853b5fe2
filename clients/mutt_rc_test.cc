/*
 * Runs ReadMuttSignature over a table of small rc texts and compares the value found, where
 * nullopt means that no setting is in force. The rows cover quotes, escapes, trailing comments,
 * later lines that override earlier ones, and lines that only resemble a setting.
 */
#include "clients/mutt_rc.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

TEST(MuttRcTest, TheLastSignatureSettingCounts) {
  const struct {
    std::string rc;
    std::optional<std::string> value;
  } kCases[] = {
      {"set realname=Ada\n", std::nullopt},
      {"set signature=~/.sig\n", "~/.sig"},
      {"  set signature = \"~/my sig\"  # mine\n", "~/my sig"},
      {"set signature='plumo --print --store \"/a b\"|'\n", "plumo --print --store \"/a b\"|"},
      {"set signature=\"a\\\"b\"\n", "a\"b"},
      {"set signature=~/.a\nset signature=~/.b\n", "~/.b"},
      {"set signature=~/.a\nunset signature\n", ""},
      {"set signature=~/.a\nreset signature\n", std::nullopt},
      {"set signatures=x\nset signature\n# set signature=y\n", std::nullopt},
      {"set signature=bare # comment\r\n", "bare"},
  };
  for (const auto& [rc, value] : kCases) {
    std::optional<MuttSignature> found = ReadMuttSignature(rc);
    // Presence is compared first: it tells the empty value of unset from no setting at all, and it
    // makes *value valid below.
    ASSERT_EQ(found.has_value(), value.has_value()) << rc;
    if (found) {
      EXPECT_EQ(found->value, *value) << rc;
    }
  }
}

}  // namespace
}  // namespace plumo
