#ifndef PLUMO_CONVERTER_STORE_BACKUP_H_
#define PLUMO_CONVERTER_STORE_BACKUP_H_

#include <string>

#include "platform/file_system.h"

namespace plumo {

// The name of the copy the converter keeps of the store it replaces.
inline constexpr char kBackupSuffix[] = ".bak";

// Keeps the store at `store_path` (the file its links lead to) under the further name
// `backup_path` as well, so that replacing the store by name leaves the old file there:
// its own bytes, mode and owner, with nothing copied that a crash could cut short.
// Whatever had that name goes first; a link there is removed, never followed. Returns
// 0 or the code of the failure, after which the store is as it was.
int BackUpStore(FileSystem& files, const std::string& store_path, const std::string& backup_path);

}  // namespace plumo

#endif  // PLUMO_CONVERTER_STORE_BACKUP_H_
