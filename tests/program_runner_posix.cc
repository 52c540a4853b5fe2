/*
 * Runs a program in a forked child whose standard streams are temporary files, polls until it ends
 * or its time is up, and collects the result. Input is written before the fork, and the output
 * files are read only after the child has been reaped, so there is no pipe that could fill up and
 * block either side. Descriptors, signals and environment are changed in the child alone, which
 * leaves the test process as it was.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/program_runner.h"
#include "tests/scratch_directory.h"

namespace plumo {

ProgramRun RunProgram(const std::string& program, const RunOptions& options) {
  // Runs may overlap, from several threads.
  static std::atomic<int> runs{0};
  std::string out_path =
      std::filesystem::temp_directory_path() /
      ("plumo-run-" + std::to_string(getpid()) + "-" + std::to_string(runs++) + ".out");
  // Cuts the four characters of ".out": "plumo-run-4711-0.out" gives "plumo-run-4711-0.err".
  std::string err_path = out_path.substr(0, out_path.size() - 4) + ".err";
  std::string memory_path = out_path.substr(0, out_path.size() - 4) + ".memory";
  std::string in_path = out_path.substr(0, out_path.size() - 4) + ".in";
  if (options.standard_input) std::ofstream(in_path, std::ios::binary) << *options.standard_input;
  // Holds bare pointers into `options`, `program` and `memory_path`, which must stay unchanged
  // until execv.
  std::vector<const char*> argv;
  for (const std::string& part : options.wrapper) argv.push_back(part.c_str());
  if (options.measure_memory) {
    // A process keeps the peak memory of what it was before exec, here a copy of the
    // test; time(1) is small, and reports the program's own peak.
    argv.insert(argv.end(), {"/usr/bin/time", "-f", "%M", "-o", memory_path.c_str()});
  }
  argv.push_back(program.c_str());
  for (const std::string& argument : options.arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) {
      // _exit, unlike exit, does not flush the stream buffers copied from the test or run its exit
      // handlers.
      _exit(126);
    }
    // As from a terminal, whatever the test was started from (a background job ignores
    // SIGINT).
    for (int signal_number : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) signal(signal_number, SIG_DFL);
    for (const auto& [name, value] : options.environment) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    int in = open(options.standard_input ? in_path.c_str() : "/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The open above has created the file; through this descriptor each write fails.
    if (options.read_only_standard_output) {
      close(out);
      out = open(out_path.c_str(), O_RDONLY);
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (options.close_standard_output) close(1);
    execv(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  ProgramRun run;
  if (options.while_running) options.while_running(pid);
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.time_limit_seconds);
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // A death by signal becomes 128 plus its number, as in a shell: SIGTERM (15) gives 143.
      run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child; exit_code keeps its initial value.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (options.measure_memory) {
    std::string memory = ReadWholeFile(memory_path);
    // Skips the final line feed, since time(1) may put a line about the exit status first:
    // "Command exited with non-zero status 1\n5120\n" yields 5120.
    size_t last_line = memory.find_last_of('\n', memory.size() >= 2 ? memory.size() - 2 : 0);
    run.peak_memory_kib =
        std::atol(memory.c_str() + (last_line == std::string::npos ? 0 : last_line + 1));
    std::filesystem::remove(memory_path);
  }
  run.standard_output = ReadWholeFile(out_path);
  run.standard_error = ReadWholeFile(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  std::filesystem::remove(in_path);
  return run;
}

std::string NativePath(const std::string& built_path) { return built_path; }

}  // namespace plumo
