/*
 * Reads the /proc/self/exe link and cuts off the program's file name.
 */
#include <unistd.h>

#include "platform/program_folder.h"

namespace plumo {

std::optional<std::string> ProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path without an error, so a filled buffer counts as failure.
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return std::nullopt;
  path.resize(static_cast<size_t>(length));
  const size_t separator = path.rfind('/');
  if (separator == std::string::npos) return std::nullopt;
  path.resize(separator == 0 ? 1 : separator);
  return path;
}

}  // namespace plumo
