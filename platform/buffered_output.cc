/*
 * Gathers bytes in a buffer that goes to the file whenever it reaches 64 KiB, or earlier when
 * Flush is called.
 */
#include "platform/buffered_output.h"

#include <algorithm>

namespace plumo {

namespace {
constexpr size_t kFlushSize = 64 * 1024;
}

BufferedOutput::BufferedOutput(File* file, int null_failure)
    : file_(file), failure_(file ? 0 : null_failure) {}

void BufferedOutput::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  ends_line_ = bytes.back() == '\r' || bytes.back() == '\n';
  // Strictly less, so a buffer that would just fill goes through the loop and is flushed. With
  // 65000 bytes held and 1000 coming, 536 complete the piece and 464 stay.
  if (file_ && failure_ == 0 && bytes.size() < kFlushSize - buffer_.size()) {
    buffer_.append(bytes);
    return;
  }
  // Whatever the size of what comes, the file gets it in pieces of the same size.
  while (!bytes.empty() && file_ && failure_ == 0) {
    const size_t take = std::min(bytes.size(), kFlushSize - buffer_.size());
    buffer_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (buffer_.size() >= kFlushSize) Flush();
  }
}

int BufferedOutput::Flush() {
  if (file_ && failure_ == 0 && !buffer_.empty()) failure_ = file_->Write(buffer_);
  buffer_.clear();
  return failure_;
}

}  // namespace plumo
