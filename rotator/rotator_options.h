#ifndef PLUMO_ROTATOR_ROTATOR_OPTIONS_H_
#define PLUMO_ROTATOR_ROTATOR_OPTIONS_H_

#include <span>
#include <string>
#include <variant>

#include "rotator/watch_run.h"

namespace plumo {

// One of plumo's options, as the command line and --help know it.
struct RotatorOption {
  enum class Name { kHelp, kVersion, kWatch, kEvery, kStop };
  Name name;
  const char* long_name;  // "--watch"
  char short_name;        // 'h' for -h, or 0
  const char* value;      // "SECONDS" for an option that takes one, else nullptr
  const char* help;       // "keep the signature files fresh until stopped"
  const char* box_help;   // the same for a message box: "keeps the signature files…"
  bool needs_watch;       // only with --watch
};

// The longest --every: a year is far more than any interval a signature needs, and
// keeps milliseconds small.
inline constexpr int64_t kLongestInterval = 366 * 24 * 3600;

// Every option plumo knows, in the order --help lists them.
std::span<const RotatorOption> RotatorOptionTable();

// What plumo's arguments ask for.
struct RotatorArguments {
  enum class Mode { kRun, kHelp, kVersion, kWatch };
  Mode mode = Mode::kRun;
  WatchOptions watch;
};

// A command line plumo cannot take: what is wrong, in a sentence of its own.
struct UsageError {
  std::string text;  // "unknown option --wacth; did you mean --watch?"
};

// Reads main's `argv`. The first of --help, -h and --version decides over the rest.
// Any other argument is ignored, as launchers pass their own (a mailto: address, a
// file), but a word that begins with "--" or is "-" and one letter, and that names no
// option, is a usage error; so are --stop and --every without --watch, and an --every
// without a whole number of seconds in its range. After "--" nothing is an option.
std::variant<RotatorArguments, UsageError> ReadRotatorArguments(int argc, const char* const* argv);

}  // namespace plumo

#endif  // PLUMO_ROTATOR_ROTATOR_OPTIONS_H_
