/*
 * Checks that both forms of PassingEntries, a view of a list and a plain count, give the same kind
 * of sequence through iterators, indexing and size.
 */
#include "signature/passing_entries.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace plumo {
namespace {

std::vector<size_t> Listed(const PassingEntries& entries) {
  std::vector<size_t> listed;
  for (size_t index : entries) listed.push_back(index);
  return listed;
}

TEST(PassingEntries, GivesTheListOrAllInOrder) {
  const std::vector<size_t> list = {4, 0, 7};
  // The view keeps a pointer to `list`, so the list is a named variable that outlives it.
  const PassingEntries listed = list;
  EXPECT_EQ(Listed(listed), list);
  EXPECT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed.front(), 4u);
  EXPECT_EQ(listed[2], 7u);

  const PassingEntries all = PassingEntries::All(4);
  EXPECT_EQ(Listed(all), (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_EQ(all[3], 3u);
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](size_t i) { return i < 4; }));

  EXPECT_TRUE(PassingEntries::All(0).empty());
  // An empty list and All(0) both have size 0, so begin equals end.
  const std::vector<size_t> none;
  EXPECT_TRUE(PassingEntries(none).empty());
  EXPECT_TRUE(Listed(PassingEntries::All(0)).empty());
}

}  // namespace
}  // namespace plumo
