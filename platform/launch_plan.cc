/*
 * Decides how a name given by the user would be started, asking about files only through the
 * probe. PlanLaunch tries the cheapest reading first: a bare name on the path, then an existing
 * file, then a URL. The opener is looked up only when one of the last two needs it.
 */
#include "platform/launch_plan.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace plumo {

bool IsUrl(std::string_view name) {
  size_t colon = name.find(':');
  // A colon at index 0 or 1 means no scheme or a drive letter: "c:/mail" stops here, "mailto:x"
  // has its colon at 6.
  if (colon == std::string_view::npos || colon < 2 ||
      !std::isalpha(static_cast<unsigned char>(name[0]))) {
    return false;
  }
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::optional<std::string> FindOnPath(std::string_view name, std::string_view path_variable,
                                      const LaunchProbe& probe) {
  // A directory named again gives the answer it gave: it is asked once.
  std::vector<std::string_view> asked;
  size_t start = 0;
  for (;;) {
    size_t colon = path_variable.find(':', start);
    // Without a further colon the count is huge, and substr cuts it to the rest of the string.
    std::string_view directory = path_variable.substr(start, colon - start);
    // Replaced before the search of `asked`, so "" and "." count as one directory.
    if (directory.empty()) directory = ".";
    if (std::find(asked.begin(), asked.end(), directory) == asked.end()) {
      asked.push_back(directory);
      std::string candidate = std::string(directory) + "/";
      candidate.append(name);
      if (probe.is_executable_file(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    start = colon + 1;
  }
}

std::optional<Launch> PlanLaunch(const std::string& name, std::string_view path_variable,
                                 const std::function<std::optional<std::string>()>& find_opener,
                                 const LaunchProbe& probe) {
  auto with_opener = [&]() -> std::optional<Launch> {
    std::optional<std::string> opener = find_opener();
    if (!opener) return std::nullopt;
    return Launch{*opener, {*opener, name}};
  };
  if (name.empty()) return std::nullopt;
  // A name with a slash is a path and skips the search; a bare name not found there may still
  // exist in the working directory.
  if (name.find('/') == std::string::npos) {
    if (auto program = FindOnPath(name, path_variable, probe)) return Launch{*program, {name}};
  }
  if (probe.exists(name)) {
    if (probe.is_executable_file(name)) return Launch{name, {name}};
    return with_opener();
  }
  if (IsUrl(name)) return with_opener();
  return std::nullopt;
}

}  // namespace plumo
