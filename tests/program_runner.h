#ifndef PLUMO_TESTS_PROGRAM_RUNNER_H_
#define PLUMO_TESTS_PROGRAM_RUNNER_H_

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plumo {

struct ProgramRun {
  int exit_code = -1;  // -1: it did not end in time and was killed
  std::string standard_output;
  std::string standard_error;  // its line ends as '\n' on every system
  long peak_memory_kib = -1;   // with RunOptions::measure_memory, where the system tells it
};

struct RunOptions {
  std::vector<std::string> arguments;         // after the program's name
  std::optional<std::string> standard_input;  // nullopt: an empty one
  std::string working_directory;
  // Changes to the environment; nullopt removes a variable.
  std::map<std::string, std::optional<std::string>> environment;
  bool close_standard_output = false;
  // Standard output opened for reading only, as `program 1<file` starts it.
  bool read_only_standard_output = false;
  // A program and its arguments that run the program under test, such as strace with
  // faults to inject (POSIX only); empty runs it directly.
  std::vector<std::string> wrapper;
  int time_limit_seconds = 60;
  // Called once the program has started, while it runs; `pid` is its process id.
  std::function<void(long pid)> while_running;
  // Measures the program's peak memory (not together with while_running).
  bool measure_memory = false;
};

// A run in `directory` as a user would start it there, with no desktop to show
// dialogs on, so that messages come on standard error alone.
inline RunOptions UserRunIn(const std::string& directory) {
  RunOptions options;
  options.working_directory = directory;
  options.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
  return options;
}

// Runs `program` with `options.arguments` (none, as a user starts it, unless given),
// and waits for its end.
ProgramRun RunProgram(const std::string& program, const RunOptions& options);

// The path of a program that the build made, as the programs under test name files.
std::string NativePath(const std::string& built_path);

// Waits up to `seconds` for `path` to exist; true when it does.
inline bool WaitForFile(const std::string& path, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Waits up to `seconds` for a file whose name begins with `prefix` to appear in
// `directory`; true when one does.
inline bool WaitForFileNamed(const std::filesystem::path& directory, const std::string& prefix,
                             int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      if (entry.path().filename().string().starts_with(prefix)) return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace plumo

#endif  // PLUMO_TESTS_PROGRAM_RUNNER_H_
