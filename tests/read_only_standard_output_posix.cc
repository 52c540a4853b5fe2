/*
 * Puts a read-only descriptor in place of descriptor 1 and later restores the saved duplicate,
 * flushing stdout before each switch.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "tests/read_only_standard_output.h"

namespace plumo {

ScopedReadOnlyStandardOutput::ScopedReadOnlyStandardOutput(const std::string& path) {
  std::fflush(stdout);
  int saved = dup(1);
  saved_ = reinterpret_cast<void*>(static_cast<intptr_t>(saved));
  int read_only = open(path.c_str(), O_RDONLY | O_CREAT, 0600);
  active_ = saved >= 0 && read_only >= 0 && dup2(read_only, 1) == 1;
  if (read_only >= 0) close(read_only);
}

ScopedReadOnlyStandardOutput::~ScopedReadOnlyStandardOutput() {
  int saved = static_cast<int>(reinterpret_cast<intptr_t>(saved_));
  if (saved < 0) return;
  std::fflush(stdout);
  // A write that failed meanwhile left the stream's error flag set, which would outlast the
  // restore.
  std::clearerr(stdout);
  dup2(saved, 1);
  close(saved);
}

}  // namespace plumo
