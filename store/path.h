#ifndef PLUMO_STORE_PATH_H_
#define PLUMO_STORE_PATH_H_

#include <string>
#include <string_view>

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

}  // namespace plumo

#endif  // PLUMO_STORE_PATH_H_
