/*
 * Copies through one buffer of fixed size, so memory use does not grow with the range.
 */
#include "platform/copy_range.h"

#include <algorithm>
#include <memory>

#include "platform/result_codes.h"

namespace plumo {

namespace {

constexpr size_t kCopyChunk = 64 * 1024;

}  // namespace

CopiedRange CopyRange(File& file, uint64_t count,
                      const std::function<void(std::string_view)>& sink) {
  std::unique_ptr<char[]> chunk(new char[kCopyChunk]);
  CopiedRange copied;
  while (copied.bytes < count) {
    int code = 0;
    // The smaller value is chosen in 64 bits before the cast, so even UINT64_MAX comes down to 64
    // KiB and fits size_t.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count - copied.bytes, kCopyChunk));
    const std::ptrdiff_t got = file.Read(chunk.get(), wanted, &code);
    if (got < 0) {
      copied.code = code ? code : result_code::kDiskRead;
      break;
    }
    // The file ended early: code stays 0 and bytes is below count.
    if (got == 0) break;
    sink(std::string_view(chunk.get(), static_cast<size_t>(got)));
    copied.bytes += static_cast<uint64_t>(got);
  }
  return copied;
}

}  // namespace plumo
