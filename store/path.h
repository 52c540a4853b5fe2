#ifndef PLUMO_STORE_PATH_H_
#define PLUMO_STORE_PATH_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace plumo {

inline constexpr std::string_view kStoreName = "Plumo.ini";

// `directory` and `name` joined by `separator`, which is not doubled where the
// directory already ends in one (at the root of a file system or drive).
inline std::string JoinPath(std::string_view directory, std::string_view name, char separator) {
  std::string path(directory);
  if (path.empty() || path.back() != separator) path += separator;
  path.append(name);
  return path;
}

// Plumo.ini in the working directory; nullopt when the working directory is unknown.
inline std::optional<std::string> StorePathInWorkingDirectory(FileSystem& files) {
  std::optional<std::string> directory = files.WorkingDirectory();
  if (!directory) return std::nullopt;
  return JoinPath(*directory, kStoreName, files.PathSeparator());
}

}  // namespace plumo

#endif  // PLUMO_STORE_PATH_H_
