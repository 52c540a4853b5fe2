#ifndef PLUMO_PLATFORM_PRIVATE_FILE_WIN32_H_
#define PLUMO_PLATFORM_PRIVATE_FILE_WIN32_H_

#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace plumo {

// Platform::CreatePrivateFile on Windows: in the temporary folder of the user's profile.
std::unique_ptr<PrivateFile> CreateWin32PrivateFile(std::string_view suffix,
                                                    std::string_view content, int* code);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_PRIVATE_FILE_WIN32_H_
