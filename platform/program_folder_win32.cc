/*
 * Asks Windows for the running program's path, doubling the buffer until it fits, and cuts off the
 * file name.
 */
#include <windows.h>

#include "platform/program_folder.h"

namespace plumo {

std::optional<std::string> ProgramFolder() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    // A truncated path returns the buffer's whole size, so only a smaller length is complete.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return std::nullopt;
    path.resize(path.size() * 2);
  }
  const size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return std::nullopt;
  path.resize(separator);
  return path;
}

}  // namespace plumo
