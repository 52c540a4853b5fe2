#include "signature/entry_keys.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

std::optional<std::vector<uint64_t>> Keys(const std::string& store, int32_t sigs) {
  FakePlatform platform;
  platform.files["Plumo.ini"] = store;
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("Plumo.ini", &code), &result);
  return DrawableEntryKeys(reader, sigs);
}

std::string Body(std::initializer_list<std::string_view> lines) {
  return Lines({"[Header]", "head", ";", "[Body]"}) + Lines(lines);
}

TEST(EntryKeys, OneKeyForEachEntryARunCouldDraw) {
  struct Case {
    const char* name;
    std::string store;
    int32_t sigs;
    size_t count;
  };
  const std::string three = Body({"before", ";", "one", ";", "two a", "two b", ";", "three", ";"});
  const Case cases[] = {
      {"every closed entry without Sigs", three, -1, 3},
      {"Sigs within the body", three, 2, 2},
      {"Sigs past the closed entries", three, 7, 3},
      {"Sigs=0 gives entry 1", three, 0, 1},
      {"an unclosed last entry is not drawn", Body({";", "one", ";", "two"}), -1, 1},
      {"a body that closes none gives entry 1", Body({";", "only"}), -1, 1},
      {"an empty body", Body({}), -1, 1},
  };
  for (const Case& c : cases) {
    std::optional<std::vector<uint64_t>> keys = Keys(c.store, c.sigs);
    ASSERT_TRUE(keys) << c.name;
    EXPECT_EQ(keys->size(), c.count) << c.name;
  }
}

TEST(EntryKeys, KeysFollowTheTextNotThePlace) {
  auto keys = Keys(Body({";", "one", ";", "two", ";", "one", ";"}), -1);
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 3u);
  EXPECT_EQ((*keys)[0], (*keys)[2]);
  EXPECT_NE((*keys)[0], (*keys)[1]);
  auto shifted = Keys(Body({";", "two", ";", "one", ";"}), -1);
  ASSERT_TRUE(shifted);
  EXPECT_EQ((*shifted)[0], (*keys)[1]);
  auto two_lines = Keys(Body({";", "on", "e", ";"}), -1);
  EXPECT_NE((*two_lines)[0], (*keys)[0]) << "line breaks are part of the text";
}

TEST(EntryKeys, NoBodyGivesNothing) {
  EXPECT_EQ(Keys(Lines({"[Header]", "head", ";"}), -1), std::nullopt);
}

}  // namespace
}  // namespace plumo
