#ifndef PLUMO_PLATFORM_BUFFERED_OUTPUT_H_
#define PLUMO_PLATFORM_BUFFERED_OUTPUT_H_

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace plumo {

// Collects what goes to a file and writes it in large pieces. It keeps the first
// failure: once a write has failed, nothing more reaches the file.
class BufferedOutput {
 public:
  // `file` may be null: then nothing is written, and the failure is `null_failure`.
  explicit BufferedOutput(File* file, int null_failure = 0);

  void Write(std::string_view bytes);
  // Whether the last byte written ends a line (CR or LF), or nothing was written.
  bool ends_line() const { return ends_line_; }
  // Writes what is collected. Returns the first failure, or 0.
  int Flush();
  // Forgets what is collected and not yet written.
  void Drop() { buffer_.clear(); }
  int failure() const { return failure_; }

 private:
  File* file_;
  std::string buffer_;
  bool ends_line_ = true;
  int failure_ = 0;
};

}  // namespace plumo

#endif  // PLUMO_PLATFORM_BUFFERED_OUTPUT_H_
