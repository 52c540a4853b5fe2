/*
 * Reads from a view of bytes in memory or appends to a caller's string, with sink_ deciding which
 * an object does.
 */
#include "platform/string_file.h"

#include <algorithm>
#include <cstring>

#include "platform/result_codes.h"

namespace plumo {

std::ptrdiff_t StringFile::Read(char* data, size_t size, int* code) {
  if (sink_) {
    *code = result_code::kAccessDenied;
    return -1;
  }
  // Seek takes any offset, so the position is clamped: at 12 of 10 bytes this gives 0, not a
  // wrapped count.
  const uint64_t left = view_.size() - std::min<uint64_t>(position_, view_.size());
  const size_t count = static_cast<size_t>(std::min<uint64_t>(size, left));
  if (count > 0) std::memcpy(data, view_.data() + position_, count);
  position_ += count;
  return static_cast<std::ptrdiff_t>(count);
}

int StringFile::Write(std::string_view data) {
  if (!sink_) return result_code::kAccessDenied;
  sink_->append(data);
  return 0;
}

int StringFile::Seek(uint64_t offset) {
  if (sink_) return result_code::kAccessDenied;
  position_ = offset;
  return 0;
}

}  // namespace plumo
