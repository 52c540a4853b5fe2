/*
 * Scans the arguments once for the watcher's options, passing each interval through Seconds, and
 * decides only after the scan whether --watch was there, so --stop may come before it.
 */
#include "rotator/watch_arguments.h"

#include <charconv>
#include <string_view>

namespace plumo {

namespace {

// A year is far more than any interval a signature needs, and keeps milliseconds small.
constexpr int64_t kLongestInterval = 366 * 24 * 3600;

std::optional<int64_t> Seconds(std::string_view text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses a tail: 5s parses as 5 but stops at the s. A number too large for
  // int64_t is an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > kLongestInterval) return std::nullopt;
  return value;
}

}  // namespace

std::optional<WatchArguments> ReadWatchArguments(int argc, const char* const* argv) {
  WatchArguments arguments;
  bool watch = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--watch") {
      watch = true;
    } else if (argument == "--stop") {
      arguments.options.stop = true;
    } else if (argument == "--every" || argument.starts_with("--every=")) {
      std::optional<std::string_view> value;
      // --every alone has 7 characters; anything longer has its value after the equals sign, from
      // index 8.
      if (argument.size() > 7) {
        value = argument.substr(8);
      } else if (i + 1 < argc) {
        value = argv[++i];
      }
      const std::optional<int64_t> seconds = value ? Seconds(*value) : std::nullopt;
      if (seconds) {
        arguments.options.every_seconds = *seconds;
      } else {
        // Stays false even when a later --every can be read.
        arguments.valid = false;
      }
    }
  }
  if (!watch) return std::nullopt;
  return arguments;
}

}  // namespace plumo
