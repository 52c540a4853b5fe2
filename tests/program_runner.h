#ifndef PLUMO_TESTS_PROGRAM_RUNNER_H_
#define PLUMO_TESTS_PROGRAM_RUNNER_H_

#include <map>
#include <optional>
#include <string>

namespace plumo {

struct ProgramRun {
  int exit_code = -1;  // -1: it did not end in time and was killed
  std::string standard_output;
  std::string standard_error;
};

struct RunOptions {
  std::string working_directory;
  // Changes to the environment; nullopt removes a variable.
  std::map<std::string, std::optional<std::string>> environment;
  bool close_standard_output = false;
  int time_limit_seconds = 60;
};

// Runs `program` without arguments, as a user would start it, and waits for its end.
ProgramRun RunProgram(const std::string& program, const RunOptions& options);

// Waits up to `seconds` for `path` to exist; true when it does.
bool WaitForFile(const std::string& path, int seconds);

}  // namespace plumo

#endif  // PLUMO_TESTS_PROGRAM_RUNNER_H_
