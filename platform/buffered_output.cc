#include "platform/buffered_output.h"

namespace plumo {

namespace {
constexpr size_t kFlushSize = 64 * 1024;
}

BufferedOutput::BufferedOutput(File* file, int null_failure)
    : file_(file), failure_(file ? 0 : null_failure) {}

void BufferedOutput::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  ends_line_ = bytes.back() == '\r' || bytes.back() == '\n';
  if (!file_ || failure_ != 0) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushSize) Flush();
}

int BufferedOutput::Flush() {
  if (file_ && failure_ == 0 && !buffer_.empty()) failure_ = file_->Write(buffer_);
  buffer_.clear();
  return failure_;
}

}  // namespace plumo
