#ifndef PLUMO_STORE_FILES_SETTINGS_H_
#define PLUMO_STORE_FILES_SETTINGS_H_

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "store/files_keys.h"

namespace plumo {

// The rotator's keys of the store's [Files] section; a missing key keeps its default.
struct FilesSettings {
  std::string mail_client = "C:\\Internet\\Eudora.exe";
  std::string sig_file = "C:\\Internet\\Signatur.pce";
  std::string sig2_file;  // empty: the second pass goes to standard output
  int32_t sigs = -1;      // number of entries in [Body]
  bool rev = false;       // the entry goes above the header
};

// The most characters of a [Files] key's value that plumo reads: names are read whole.
size_t FilesKeyLimit(std::string_view key);

// A store that cannot be opened gives the defaults. A read that fails sets *read_failure
// to its code, when given, and so does an open that fails (2 when there is no store).
// Defaults are then never taken for settings.
FilesSettings ReadFilesSettings(FileSystem& files, const std::string& store_path,
                                int* read_failure = nullptr);

}  // namespace plumo

#endif  // PLUMO_STORE_FILES_SETTINGS_H_
