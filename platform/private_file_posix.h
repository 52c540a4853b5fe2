#ifndef PLUMO_PLATFORM_PRIVATE_FILE_POSIX_H_
#define PLUMO_PLATFORM_PRIVATE_FILE_POSIX_H_

#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace plumo {

// Platform::CreatePrivateFile on Linux: in $XDG_RUNTIME_DIR, or in a folder of its own
// in $TMPDIR or /tmp.
std::unique_ptr<PrivateFile> CreatePosixPrivateFile(std::string_view suffix,
                                                    std::string_view content, int* code);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_PRIVATE_FILE_POSIX_H_
