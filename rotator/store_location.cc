/*
 * Turns the store option into a full path and a names folder, then resolves the store's relative
 * names against that folder; an empty option leaves the folder empty and those names as they are.
 */
#include "rotator/store_location.h"

#include "store/path.h"

namespace plumo {

std::optional<StoreLocation> LocateStore(FileSystem& files, const std::string& store_option) {
  if (store_option.empty()) {
    std::optional<std::string> path = StorePathInWorkingDirectory(files);
    if (!path) return std::nullopt;
    return StoreLocation{*path, "", std::string(kStoreName)};
  }
  std::string path = store_option;
  if (!files.IsAbsolute(path)) {
    std::optional<std::string> directory = files.WorkingDirectory();
    if (!directory) return std::nullopt;
    path = JoinPath(*directory, path, files.PathSeparator());
  }
  // Taken from the joined path: sub/Plumo.ini under /home/ada gives /home/ada/sub, not sub.
  std::string folder = DirectoryOf(path, files.PathSeparator());
  return StoreLocation{path, std::move(folder), store_option};
}

std::string NameInStoreFolder(const FileSystem& files, const StoreLocation& location,
                              const std::string& name) {
  if (name.empty() || location.names_folder.empty() || files.IsAbsolute(name)) return name;
  return JoinPath(location.names_folder, name, files.PathSeparator());
}

}  // namespace plumo
