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

// The characters that end a folder's name in a path of a system whose separator is
// `separator`: Windows takes either slash.
inline std::string_view PathSeparators(char separator) { return separator == '/' ? "/" : "/\\"; }

// The folder that holds what `path` names: up to its last separator, the root itself for
// a name at the root ("/", "C:\\"), or "" for a bare name, which is in the working
// directory.
inline std::string DirectoryOf(std::string_view path, char separator) {
  const size_t last = path.find_last_of(PathSeparators(separator));
  if (last == std::string_view::npos) return std::string();
  const bool root = last == 0 || path[last - 1] == ':';
  return std::string(path.substr(0, root ? last + 1 : last));
}

// Plumo.ini in the working directory; nullopt when the working directory is unknown.
inline std::optional<std::string> StorePathInWorkingDirectory(FileSystem& files) {
  std::optional<std::string> directory = files.WorkingDirectory();
  if (!directory) return std::nullopt;
  return JoinPath(*directory, kStoreName, files.PathSeparator());
}

}  // namespace plumo

#endif  // PLUMO_STORE_PATH_H_
