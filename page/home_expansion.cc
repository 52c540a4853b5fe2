/*
 * Replaces a leading ~ with a home folder from the environment or from the console's user lookup,
 * and keeps the rest of the value as typed.
 */
#include "page/home_expansion.h"

#include <optional>

#include "edits/messages.h"

namespace plumo {

namespace {

std::optional<std::string> OwnHome(Console& console) {
  std::optional<std::string> home = console.Environment("HOME");
  // An empty HOME counts as not set; used as it is, it would turn "~/x" into "/x".
  if (!home || home->empty()) home = console.Environment("USERPROFILE");
  if (!home || home->empty()) return std::nullopt;
  return home;
}

}  // namespace

ExpandedHome ExpandHome(Console& console, const std::string& value) {
  if (!value.starts_with("~")) return {value, ""};
  const size_t end = value.find_first_of("/\\");
  // For "~bob/x" end is 4, so the name is 3 characters long; without a separator npos takes all
  // that follows the ~.
  const std::string name = value.substr(1, end == std::string::npos ? end : end - 1);
  if (name.empty()) {
    std::optional<std::string> home = OwnHome(console);
    return {home ? *home + value.substr(1) : value, ""};
  }
  const Console::UserHome home = console.HomeOfUser(name);
  switch (home.kind) {
    case Console::UserHome::Kind::kFound:
      return {home.folder + value.substr(1 + name.size()), ""};
    case Console::UserHome::Kind::kNoSuchUser:
      return {value, message::PageNoSuchUser(name)};
    case Console::UserHome::Kind::kNotSupported:
      return {value, message::PageOnlyOwnHome(name)};
  }
  return {value, ""};
}

}  // namespace plumo
