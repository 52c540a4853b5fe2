#ifndef PLUMO_ROTATOR_STORE_LOCATION_H_
#define PLUMO_ROTATOR_STORE_LOCATION_H_

#include <optional>
#include <string>

#include "platform/file_system.h"

namespace plumo {

// Which store a run reads, and where the relative names it holds (SigFile, Sig2File,
// Plumo.tmp) start.
struct StoreLocation {
  std::string path;
  // "" for the working directory: without --store, as always.
  std::string names_folder;
  // The store as the user named it, for messages: --store's value, or Plumo.ini.
  std::string shown_name;
};

// The store --store names (`store_option`), or Plumo.ini in the working directory when it
// is empty. A relative --store is taken from the working directory now, so that a
// watcher whose working directory is removed and made anew still finds it; its folder is
// where the store's relative names start. nullopt when the working directory is unknown
// and needed.
std::optional<StoreLocation> LocateStore(FileSystem& files, const std::string& store_option);

// `name` as a path from the working directory: unchanged when it is absolute, empty
// (standard output) or the location has no folder of its own.
std::string NameInStoreFolder(const FileSystem& files, const StoreLocation& location,
                              const std::string& name);

}  // namespace plumo

#endif  // PLUMO_ROTATOR_STORE_LOCATION_H_
