#ifndef PLUMO_PLATFORM_LAUNCH_PLAN_H_
#define PLUMO_PLATFORM_LAUNCH_PLAN_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the POSIX platform starts a mail client, decided without touching the system: the
// probe answers for the files. IsUrl serves every system.

namespace plumo {

// A program to run and its argument vector (argv[0] first). Never a command line.
struct Launch {
  std::string program;
  std::vector<std::string> arguments;

  bool operator==(const Launch&) const = default;
};

// What a plan needs to know of the files it names.
struct LaunchProbe {
  std::function<bool(const std::string&)> is_executable_file;  // a regular file we may run
  std::function<bool(const std::string&)> exists;
};

// A URL's scheme: a letter, then letters, digits, '+', '-' or '.', then ':'. One letter
// alone is a drive ("C:"), not a scheme.
bool IsUrl(std::string_view name);

// The first executable file called `name` in the ':'-separated directories of
// `path_variable`; an empty entry is the working directory.
std::optional<std::string> FindOnPath(std::string_view name, std::string_view path_variable,
                                      const LaunchProbe& probe);

// How to start `name` the way a desktop would: a program (by path, or by a bare name
// found on PATH) is run; an existing document or a URL is handed to the desktop's
// opener, which `find_opener` looks up only then. nullopt when nothing fits.
std::optional<Launch> PlanLaunch(const std::string& name, std::string_view path_variable,
                                 const std::function<std::optional<std::string>()>& find_opener,
                                 const LaunchProbe& probe);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_LAUNCH_PLAN_H_
