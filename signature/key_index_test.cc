/*
 * Checks the places KeyIndex gives against a std::map filled from the same keys. Each case builds
 * one index, compares FirstOf at every place of its list, then asks Find for keys the list lacks.
 */
#include "signature/key_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace plumo {
namespace {

TEST(KeyIndex, FindsTheFirstPlaceOfEachKey) {
  struct Case {
    const char* name;
    std::vector<uint64_t> keys;
  };
  std::mt19937_64 generator(3);
  std::vector<uint64_t> many(5000);
  for (uint64_t& key : many) key = generator() % 3000;  // repeats, and crowded slots
  std::vector<uint64_t> strided(4096);
  for (size_t i = 0; i < strided.size(); ++i) strided[i] = i << 40;  // equal low bits
  // In the fourth list the first repeat is at place 5: NoteRepeat fills places 0 to 4 with
  // themselves, then sets place 5 to 1.
  const Case cases[] = {
      {"none", {}},
      {"one", {0}},
      {"repeats", {7, 7, 3, 7, 3}},
      {"a first repeat after distinct keys", {1, 2, 3, 4, 5, 2, 6, 1}},
      {"the largest keys", {UINT64_MAX, UINT64_MAX - 1, 0}},
      {"many", many},
      {"strided", strided},
  };
  for (const Case& c : cases) {
    const KeyIndex index(c.keys);
    std::map<uint64_t, size_t> first;
    for (size_t i = 0; i < c.keys.size(); ++i) first.try_emplace(c.keys[i], i);
    for (size_t i = 0; i < c.keys.size(); ++i) {
      ASSERT_EQ(index.FirstOf(i), first[c.keys[i]]) << c.name << " " << i;
    }
    // Even the empty list gets one slot, left at 0, where Find stops.
    for (uint64_t absent : {uint64_t{1} << 63, uint64_t{12345678}}) {
      if (!first.count(absent)) {
        EXPECT_EQ(index.Find(absent), KeyIndex::kNone) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace plumo
