/*
 * Feeds argument lists to ReadWatchArguments through Read and compares the mode, validity, stop
 * flag and interval it finds.
 */
#include "rotator/watch_arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace plumo {
namespace {

std::optional<WatchArguments> Read(std::vector<const char*> arguments) {
  // The scan starts at index 1, so a program name has to stand at 0. The vector is a copy, which
  // leaves the table's row as it was.
  arguments.insert(arguments.begin(), "plumo");
  return ReadWatchArguments(static_cast<int>(arguments.size()), arguments.data());
}

TEST(WatchArguments, ReadsTheModeItsStopAndItsInterval) {
  struct Case {
    std::vector<const char*> arguments;
    bool watch;
    bool valid;
    bool stop;
    int64_t every;
  };
  // The refused intervals fail in different ways: 0 and -3 parse but are below 1, 5s has a tail,
  // and 99999999999 fits int64_t but is above kLongestInterval.
  const Case cases[] = {
      {{}, false, true, false, 0},
      {{"--every", "5"}, false, true, false, 0},
      {{"--stop"}, false, true, false, 0},
      {{"--watch"}, true, true, false, 0},
      {{"--watch", "--stop"}, true, true, true, 0},
      {{"--stop", "--watch"}, true, true, true, 0},
      {{"--watch", "--every", "30"}, true, true, false, 30},
      {{"--every=7", "--watch"}, true, true, false, 7},
      {{"--watch", "--every"}, true, false, false, 0},
      {{"--watch", "--every", "0"}, true, false, false, 0},
      {{"--watch", "--every", "-3"}, true, false, false, 0},
      {{"--watch", "--every", "5s"}, true, false, false, 0},
      {{"--watch", "--every", "99999999999"}, true, false, false, 0},
      {{"--watch", "shortcut-argument"}, true, true, false, 0},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const char* argument : c.arguments) name += std::string(argument) + " ";
    std::optional<WatchArguments> read = Read(c.arguments);
    ASSERT_EQ(read.has_value(), c.watch) << name;
    // Without --watch there is no result to look into.
    if (!read) continue;
    EXPECT_EQ(read->valid, c.valid) << name;
    EXPECT_EQ(read->options.stop, c.stop) << name;
    // The interval is compared only where the arguments are valid, so a refused one leaves
    // every_seconds unchecked.
    if (c.valid) {
      EXPECT_EQ(read->options.every_seconds, c.every) << name;
    }
  }
}

}  // namespace
}  // namespace plumo
