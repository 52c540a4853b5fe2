#ifndef PLUMO_BENCH_RUN_PROGRAM_H_
#define PLUMO_BENCH_RUN_PROGRAM_H_

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace plumo {

// Runs `argv` in `directory` with standard error on /dev/null; returns its exit status,
// or -1 when it did not exit normally.
inline int RunIn(const std::filesystem::path& directory, const char* const* argv) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    execv(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunIn(const std::filesystem::path& directory, const char* program) {
  const char* argv[] = {program, nullptr};
  return RunIn(directory, argv);
}

// The peak memory of one run of `program` in KiB, or -1. A process keeps the peak it
// had before exec, here a copy of the benchmark: time(1), which is small, reports the
// program's own.
inline long PeakMemoryKib(const std::filesystem::path& directory, const char* const* program_argv) {
  std::filesystem::path report = directory / "peak-memory.txt";
  std::vector<const char*> argv = {"/usr/bin/time", "-f", "%M", "-o", report.c_str()};
  for (const char* const* argument = program_argv; *argument; ++argument) argv.push_back(*argument);
  argv.push_back(nullptr);
  if (RunIn(directory, argv.data()) != 0) return -1;
  std::ifstream in(report);
  long kib = -1;
  in >> kib;
  std::filesystem::remove(report);
  return kib;
}

inline long PeakMemoryKib(const std::filesystem::path& directory, const char* program) {
  const char* argv[] = {program, nullptr};
  return PeakMemoryKib(directory, argv);
}

}  // namespace plumo

#endif  // PLUMO_BENCH_RUN_PROGRAM_H_
