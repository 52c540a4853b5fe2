#ifndef PLUMO_TESTS_READ_ONLY_STANDARD_OUTPUT_H_
#define PLUMO_TESTS_READ_ONLY_STANDARD_OUTPUT_H_

#include <string>

namespace plumo {

// While it lives, the process's standard output is `path` (created empty) opened for
// reading only, as `program 1<path` starts a program. Nothing the test prints meanwhile
// is seen.
class ScopedReadOnlyStandardOutput {
 public:
  explicit ScopedReadOnlyStandardOutput(const std::string& path);
  ~ScopedReadOnlyStandardOutput();
  ScopedReadOnlyStandardOutput(const ScopedReadOnlyStandardOutput&) = delete;
  ScopedReadOnlyStandardOutput& operator=(const ScopedReadOnlyStandardOutput&) = delete;

  bool active() const { return active_; }

 private:
  void* saved_;  // the standard output to restore, as the system keeps it
  bool active_ = false;
};

}  // namespace plumo

#endif  // PLUMO_TESTS_READ_ONLY_STANDARD_OUTPUT_H_
