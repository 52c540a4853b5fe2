/*
 * Turns the words of `argv` into a RotatorArguments or the text of a usage error, guided by the
 * rows of kOptions. ReadRotatorArguments first has Request look through the line for help or
 * version, then walks the words from left to right, finding each one's row with FindOption and
 * handing values to TakeValue and flags to TakeFlag. Both gather what they learn in one Reading.
 * Rules that span several options wait for ModeProblem after the walk, so `--stop --watch` is as
 * good as `--watch --stop`. The first problem met ends the reading.
 */
#include "rotator/rotator_options.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "command_line/nearest_name.h"
#include "rotator/messages.h"

namespace plumo {

namespace {

using Name = RotatorOption::Name;

using Needs = RotatorOption::Needs;

// A row alone makes an option known, not effective: one with a value also needs a case in
// TakeValue, whose default accepts the value and drops it, and a flag needs a line in TakeFlag.
// FindOption and Reading keep pointers into this array, which lives as long as the program.
constexpr RotatorOption kOptions[] = {
    {Name::kHelp, "--help", 'h', nullptr, "show this help and exit", "shows this help.",
     Needs::kNothing},
    {Name::kVersion, "--version", 0, nullptr, "show the version and exit", "shows the version.",
     Needs::kNothing},
    {Name::kWatch, "--watch", 0, nullptr, "keep the signature files fresh until stopped",
     "keeps the signature files fresh until stopped.", Needs::kNothing},
    {Name::kEvery, "--every", 0, "SECONDS", "with --watch: a new signature at this interval too",
     "with --watch, a new signature at this interval.", Needs::kWatch},
    {Name::kStop, "--stop", 0, nullptr, "with --watch: stop the watcher of this store",
     "with --watch, stops the watcher of this store.", Needs::kWatch},
    {Name::kPrint, "--print", 0, nullptr, "write one signature to standard output, by the rules",
     "prints one signature for a mail client that runs a command, chosen by the store's rules.",
     Needs::kNothing},
    {Name::kStore, "--store", 0, "FILE", "read this store, not Plumo.ini here",
     "reads this store, not Plumo.ini in the working directory.", Needs::kNothing},
    {Name::kTo, "--to", 0, "ADDR", "with --print: a recipient the rules see (repeatable)",
     "with --print, a recipient that the rules see.", Needs::kPrint},
    {Name::kFrom, "--from", 0, "ADDR", "with --print: the sending address the rules see",
     "with --print, the sending address that the rules see.", Needs::kPrint},
    {Name::kKind, "--kind", 0, "KIND", "with --print: new (the default), reply or forward",
     "with --print, new (the default), reply or forward.", Needs::kPrint},
    {Name::kTag, "--tag", 0, "TAG", "draw only entries tagged TAG (repeatable)",
     "draws only entries tagged TAG.", Needs::kNothing, true},
    {Name::kNoTag, "--no-tag", 0, "TAG", "draw no entry tagged TAG (repeatable)",
     "draws no entry tagged TAG.", Needs::kNothing, true},
    {Name::kMaxLines, "--max-lines", 0, "N", "draw only signatures of at most N lines",
     "draws only signatures of at most N lines.", Needs::kNothing, true},
};

std::optional<int64_t> Seconds(std::string_view text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "5s" parses as 5 with `end` at
  // the 's'; comparing `end` refuses it. Empty text is an error of from_chars itself.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Both limits are allowed: 31622400 passes and 31622401 does not. 99999999999 fits an int64_t,
  // so it is this test that refuses it, not the parse.
  if (value < 1 || value > kLongestInterval) return std::nullopt;
  return value;
}

// "-x" for a letter x, which plumo would have to know.
bool IsShortOptionWord(std::string_view word) {
  return word.size() == 2 && word[0] == '-' &&
         ((word[1] >= 'a' && word[1] <= 'z') || (word[1] >= 'A' && word[1] <= 'Z'));
}

// Matches whole words with case, so a caller must cut off "=value" first. The result is null for a
// word that names no row.
const RotatorOption* FindOption(std::string_view word) {
  for (const RotatorOption& option : kOptions) {
    if (word == option.long_name) return &option;
    // A short_name of 0 marks a row without a short form. The size is tested before the
    // characters, so an empty word is never indexed.
    if (option.short_name != 0 && word.size() == 2 && word[0] == '-' &&
        word[1] == option.short_name) {
      return &option;
    }
  }
  return nullptr;
}

std::string UnknownOption(std::string_view word) {
  std::vector<std::string> names;
  for (const RotatorOption& option : kOptions) names.emplace_back(option.long_name);
  std::optional<std::string> meant;
  if (IsShortOptionWord(word)) {
    // -w is most likely the long option that begins with w.
    meant = NearestName("--" + std::string(1, word[1]), names);
  } else {
    // Only the part before '=' is compared: "--verison=2" is looked up as "--verison", while the
    // error still quotes the whole word. Without '=', find gives npos and substr keeps everything.
    meant = NearestName(word.substr(0, word.find('=')), names);
  }
  return UnknownOptionText(word, meant.value_or(""));
}

// Looks at each word before "--", even one that another option would take as its value, so
// `--store --help` asks for help. Words are matched uncut, so "--help=all" is no request and later
// fails as a flag given a value.
std::optional<Name> Request(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    const RotatorOption* option = FindOption(argument);
    if (option && (option->name == Name::kHelp || option->name == Name::kVersion)) {
      return option->name;
    }
  }
  return std::nullopt;
}

}  // namespace

std::span<const RotatorOption> RotatorOptionTable() { return kOptions; }

namespace {

std::optional<MessageKind> KindNamed(std::string_view name) {
  if (name == "new") return MessageKind::kNew;
  if (name == "reply") return MessageKind::kReply;
  if (name == "forward") return MessageKind::kForward;
  return std::nullopt;
}

// A tag given with or without its '#', added to `filter` as `mark` says.
bool AddTag(std::string_view mark, std::string_view tag, EntryFilter* filter) {
  // Only one '#' is taken off. "##work" keeps its second, becomes "##work" again with the mark
  // "#", and is left for AddFilterWord to refuse.
  if (tag.starts_with('#')) tag.remove_prefix(1);
  return AddFilterWord(std::string(mark) + std::string(tag), filter).problem ==
         FilterWordProblem::kNone;
}

// What the words of the command line asked for so far, besides `arguments`.
struct Reading {
  RotatorArguments arguments;
  bool watch = false;
  bool print = false;
  // The first option seen that needs each mode, or null. They are kept as rows rather than flags
  // so that ModeProblem can name the option in its error.
  const RotatorOption* needing_watch = nullptr;
  const RotatorOption* needing_print = nullptr;
  const RotatorOption* filtering = nullptr;
};

// Takes an option's value into `reading`; a usage error's text when it is not one.
std::optional<std::string> TakeValue(const RotatorOption& option, std::string_view value,
                                     Reading* reading) {
  RotatorArguments& arguments = reading->arguments;
  switch (option.name) {
    case Name::kEvery: {
      const std::optional<int64_t> seconds = Seconds(value);
      if (!seconds) return BadIntervalText();
      arguments.watch.every_seconds = *seconds;
      return std::nullopt;
    }
    case Name::kStore:
      // An empty store means the default Plumo.ini to whoever reads the arguments, so "--store="
      // is refused rather than passed on as that default.
      if (value.empty()) return NeedsValueText(option.long_name, option.value);
      arguments.store = value;
      return std::nullopt;
    case Name::kTo:
      // Recipients add up in the order given, whereas a repeated --from or --kind replaces the
      // earlier one.
      arguments.message.to.emplace_back(value);
      return std::nullopt;
    case Name::kFrom:
      arguments.message.from = value;
      return std::nullopt;
    case Name::kKind: {
      const std::optional<MessageKind> kind = KindNamed(value);
      if (!kind) return BadKindText(value);
      arguments.message.kind = *kind;
      return std::nullopt;
    }
    case Name::kTag:
    case Name::kNoTag:
      if (!AddTag(option.name == Name::kTag ? "#" : "-#", value, &arguments.filter)) {
        return BadTagText(option.long_name, value);
      }
      return std::nullopt;
    case Name::kMaxLines:
      // The limit goes through the filter's own syntax: "4" becomes the word "lines<=4", and "4x"
      // fails there, so no number is parsed here.
      if (AddFilterWord("lines<=" + std::string(value), &arguments.filter).problem !=
          FilterWordProblem::kNone) {
        return BadMaxLinesText(kMostLines);
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void TakeFlag(const RotatorOption& option, Reading* reading) {
  if (option.name == Name::kWatch) reading->watch = true;
  if (option.name == Name::kPrint) reading->print = true;
  if (option.name == Name::kStop) reading->arguments.watch.stop = true;
}

// Runs once all words are read. The clash of the two modes is tested first; after that, an option
// without its mode is reported by the first such word on the line.
std::optional<std::string> ModeProblem(const Reading& reading) {
  if (reading.watch && reading.print) return NotTogetherText("--print", "--watch");
  if (reading.needing_watch && !reading.watch) {
    return NeedsModeText(reading.needing_watch->long_name, "--watch");
  }
  if (reading.needing_print && !reading.print) {
    return NeedsModeText(reading.needing_print->long_name, "--print");
  }
  // A watcher being stopped draws nothing.
  if (reading.arguments.watch.stop && reading.filtering) {
    return NotTogetherText(reading.filtering->long_name, "--stop");
  }
  return std::nullopt;
}

}  // namespace

std::variant<RotatorArguments, UsageError> ReadRotatorArguments(int argc, const char* const* argv) {
  Reading reading;
  RotatorArguments& arguments = reading.arguments;
  // Comes before the walk so that a mistake elsewhere cannot hide the help: `--wacth --help` shows
  // it. The other arguments keep their defaults.
  if (std::optional<Name> request = Request(argc, argv)) {
    arguments.mode =
        *request == Name::kHelp ? RotatorArguments::Mode::kHelp : RotatorArguments::Mode::kVersion;
    return arguments;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    const size_t equals = argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
    const RotatorOption* option = FindOption(argument.substr(0, equals));
    if (!option) {
      if (argument.starts_with("--") || IsShortOptionWord(argument)) {
        return UsageError{UnknownOption(argument)};
      }
      continue;  // a launcher's own argument
    }
    if (option->value == nullptr && equals != std::string_view::npos) {
      return UsageError{TakesNoValueText(option->long_name)};
    }
    // Only noted here, since the mode it needs may still follow, as in `--every=7 --watch`.
    if (option->needs == Needs::kWatch && !reading.needing_watch) reading.needing_watch = option;
    if (option->needs == Needs::kPrint && !reading.needing_print) reading.needing_print = option;
    if (option->filter && !reading.filtering) reading.filtering = option;
    if (option->value == nullptr) {
      TakeFlag(*option, &reading);
      continue;
    }
    // Tells a missing value from an empty one: "--tag=" holds an empty value for TakeValue to
    // judge, while a last word "--tag" holds none.
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < argc) {
      // Takes the next word whatever it looks like and steps over it, so in `--print --to --watch`
      // the recipient is "--watch" and no watch mode is asked for.
      value = argv[++i];
    }
    if (!value) {
      if (option->name == Name::kEvery) return UsageError{BadIntervalText()};
      return UsageError{NeedsValueText(option->long_name, option->value)};
    }
    if (std::optional<std::string> problem = TakeValue(*option, *value, &reading)) {
      return UsageError{*problem};
    }
  }
  if (std::optional<std::string> problem = ModeProblem(reading)) return UsageError{*problem};
  // ModeProblem has ruled out both being set, so the order of these two lines does not matter.
  // With neither, the mode stays kRun.
  if (reading.watch) arguments.mode = RotatorArguments::Mode::kWatch;
  if (reading.print) arguments.mode = RotatorArguments::Mode::kPrint;
  // Copied after the walk, when later words can no longer change the store or the filter.
  arguments.watch.store = arguments.store;
  arguments.watch.filter = arguments.filter;
  return arguments;
}

}  // namespace plumo
