#ifndef PLUMO_PLATFORM_COPY_RANGE_H_
#define PLUMO_PLATFORM_COPY_RANGE_H_

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/file_system.h"

namespace plumo {

struct CopiedRange {
  uint64_t bytes = 0;  // handed on before the end, or before a read failed
  int code = 0;        // 0, or the result code of the read that failed
};

// Reads `file` from where it stands until `count` bytes or its end, in reads of 64 KiB,
// and hands each piece to `sink`. A shorter file is no failure: the caller, who knows
// what it expected, compares `bytes`. A read that fails without a code counts as 100, a failed
// read.
CopiedRange CopyRange(File& file, uint64_t count,
                      const std::function<void(std::string_view)>& sink);

// CopyRange to the file's end.
inline CopiedRange CopyToEnd(File& file, const std::function<void(std::string_view)>& sink) {
  return CopyRange(file, UINT64_MAX, sink);
}

}  // namespace plumo

#endif  // PLUMO_PLATFORM_COPY_RANGE_H_
