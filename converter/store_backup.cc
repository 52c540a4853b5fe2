#include "converter/store_backup.h"

namespace plumo {

int BackUpStore(FileSystem& files, const std::string& store_path, const std::string& backup_path) {
  // One generation: the last conversion's copy makes way. Should anything take the
  // name meanwhile, AddName refuses it.
  files.Remove(backup_path);
  return files.AddName(store_path, backup_path);
}

}  // namespace plumo
