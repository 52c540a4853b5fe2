#ifndef PLUMO_TESTS_STRACE_H_
#define PLUMO_TESTS_STRACE_H_

// strace, which the fault-injection tests run the programs under.

#include <filesystem>

#include "tests/program_runner.h"

namespace plumo {

inline constexpr const char* kStrace = "/usr/bin/strace";

// Whether strace is installed and may trace here (a container may forbid ptrace).
inline bool StraceWorks() {
  if (!std::filesystem::exists(kStrace)) return false;
  RunOptions options;
  options.arguments = {"-f", "-qq", "-o", "/dev/null", "/bin/true"};
  return RunProgram(kStrace, options).exit_code == 0;
}

}  // namespace plumo

#endif  // PLUMO_TESTS_STRACE_H_
