#ifndef PLUMO_STORE_PROFILE_WRITER_H_
#define PLUMO_STORE_PROFILE_WRITER_H_

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace plumo {

// Sets `key` in the first section named `section` to `value` (one line of text).
// The key's value is replaced in place; a missing key is added at the end of its
// section, a missing section at the end of the file, a missing file is created.
// Every other byte of the file stays as it was. The file (a symbolic link's target, so
// that the link stays) is replaced in one step, so a failure leaves it whole. Returns 0 or a result
// code.
int WriteProfileString(FileSystem& files, const std::string& path, std::string_view section,
                       std::string_view key, std::string_view value);

}  // namespace plumo

#endif  // PLUMO_STORE_PROFILE_WRITER_H_
