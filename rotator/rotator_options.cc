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

constexpr RotatorOption kOptions[] = {
    {Name::kHelp, "--help", 'h', nullptr, "show this help and exit", "shows this help.", false},
    {Name::kVersion, "--version", 0, nullptr, "show the version and exit", "shows the version.",
     false},
    {Name::kWatch, "--watch", 0, nullptr, "keep the signature files fresh until stopped",
     "keeps the signature files fresh until stopped.", false},
    {Name::kEvery, "--every", 0, "SECONDS", "with --watch: a new signature at this interval too",
     "with --watch, a new signature at this interval.", true},
    {Name::kStop, "--stop", 0, nullptr, "with --watch: stop the watcher of this store",
     "with --watch, stops the watcher of this store.", true},
};

std::optional<int64_t> Seconds(std::string_view text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > kLongestInterval) return std::nullopt;
  return value;
}

// "-x" for a letter x, which plumo would have to know.
bool IsShortOptionWord(std::string_view word) {
  return word.size() == 2 && word[0] == '-' &&
         ((word[1] >= 'a' && word[1] <= 'z') || (word[1] >= 'A' && word[1] <= 'Z'));
}

const RotatorOption* FindOption(std::string_view word) {
  for (const RotatorOption& option : kOptions) {
    if (word == option.long_name) return &option;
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
    meant = NearestName(word.substr(0, word.find('=')), names);
  }
  return UnknownOptionText(word, meant.value_or(""));
}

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

std::variant<RotatorArguments, UsageError> ReadRotatorArguments(int argc, const char* const* argv) {
  RotatorArguments arguments;
  if (std::optional<Name> request = Request(argc, argv)) {
    arguments.mode =
        *request == Name::kHelp ? RotatorArguments::Mode::kHelp : RotatorArguments::Mode::kVersion;
    return arguments;
  }
  const RotatorOption* needing_watch = nullptr;
  bool watch = false;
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
    if (option->needs_watch && !needing_watch) needing_watch = option;
    switch (option->name) {
      case Name::kWatch:
        watch = true;
        break;
      case Name::kStop:
        arguments.watch.stop = true;
        break;
      case Name::kEvery: {
        std::optional<std::string_view> value;
        if (equals != std::string_view::npos) {
          value = argument.substr(equals + 1);
        } else if (i + 1 < argc) {
          value = argv[++i];
        }
        const std::optional<int64_t> seconds = value ? Seconds(*value) : std::nullopt;
        if (!seconds) return UsageError{BadIntervalText()};
        arguments.watch.every_seconds = *seconds;
        break;
      }
      case Name::kHelp:
      case Name::kVersion:
        break;
    }
  }
  if (needing_watch && !watch) {
    return UsageError{NeedsWatchText(needing_watch->long_name)};
  }
  if (watch) arguments.mode = RotatorArguments::Mode::kWatch;
  return arguments;
}

}  // namespace plumo
