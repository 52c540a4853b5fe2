#ifndef PLUMO_ROTATOR_ROTATOR_OPTIONS_H_
#define PLUMO_ROTATOR_ROTATOR_OPTIONS_H_

#include <span>
#include <string>
#include <variant>

#include "rotator/watch_run.h"
#include "store/filter_words.h"
#include "store/rules.h"

namespace plumo {

// One of plumo's options, as the command line and --help know it.
struct RotatorOption {
  enum class Name {
    kHelp,
    kVersion,
    kWatch,
    kEvery,
    kStop,
    kPrint,
    kStore,
    kTo,
    kFrom,
    kKind,
    kTag,
    kNoTag,
    kMaxLines,
  };
  // The mode an option belongs to, if it is not for every mode.
  enum class Needs { kNothing, kWatch, kPrint };
  Name name;
  const char* long_name;  // "--watch"
  char short_name;        // 'h' for -h, or 0
  const char* value;      // "SECONDS" for an option that takes one, else nullptr
  const char* help;       // "keep the signature files fresh until stopped"
  const char* box_help;   // the same for a message box: "keeps the signature files…"
  Needs needs;            // kWatch: only with --watch
  bool filter = false;    // narrows the draw: --tag, --no-tag, --max-lines
};

// The longest --every: a year is far more than any interval a signature needs, and
// keeps milliseconds small.
inline constexpr int64_t kLongestInterval = 366 * 24 * 3600;

// Every option plumo knows, in the order --help lists them.
std::span<const RotatorOption> RotatorOptionTable();

// What plumo's arguments ask for.
struct RotatorArguments {
  enum class Mode { kRun, kHelp, kVersion, kWatch, kPrint };
  Mode mode = Mode::kRun;
  std::string store;       // --store, in every mode; empty: Plumo.ini in the working directory
  EntryFilter filter;      // --tag, --no-tag, --max-lines
  MessageContext message;  // --to, --from, --kind, for --print
  WatchOptions watch;      // with the same store and filter
};

// A command line plumo cannot take: what is wrong, in a sentence of its own.
struct UsageError {
  std::string text;  // "unknown option --wacth; did you mean --watch?"
};

// Reads main's `argv`. The first of --help, -h and --version decides over the rest.
// Any other argument is ignored, as launchers pass their own (a mailto: address, a
// file), but a word that begins with "--" or is "-" and one letter, and that names no
// option, is a usage error; so are --stop and --every without --watch, --to, --from and
// --kind without --print, --print with --watch, --stop with a filter, an option without
// its value, and a value out of its range. After "--" nothing is an option.
std::variant<RotatorArguments, UsageError> ReadRotatorArguments(int argc, const char* const* argv);

}  // namespace plumo

#endif  // PLUMO_ROTATOR_ROTATOR_OPTIONS_H_
