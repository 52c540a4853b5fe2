#ifndef PLUMO_ROTATOR_SIGNATURE_FILES_H_
#define PLUMO_ROTATOR_SIGNATURE_FILES_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "rotator/run_failure.h"
#include "signature/signature_pass.h"
#include "store/files_settings.h"

namespace plumo {

// The store in the working directory and the [Files] settings it holds now.
struct StoreSetup {
  std::string store_path;
  FilesSettings settings;
};

// Reads the store's settings, refusing a store that is missing, cannot be read, or is
// itself one of the files a pass would write.
std::optional<RunFailure> ReadStoreSetup(Platform& platform, StoreSetup* setup);
// The same for the store at `store_path`.
std::optional<RunFailure> ReadStoreSetup(Platform& platform, const std::string& store_path,
                                         StoreSetup* setup);

// Writes SigFile, then Sig2File, each by its own signature pass. `entry` above 0 gives
// both that entry; otherwise each pass draws from its own clock reading. `memo` is what
// the last pass learned, carried from pass to pass. With `ordinary_files_only`, a file
// that is no ordinary file (a device, a FIFO) and standard output are left out. With
// `drawn_from`, each open of the store must find that file, unchanged: otherwise
// nothing more is written and `*store_replaced` is set, since `entry` may be another
// text there.
std::optional<RunFailure> WriteSignatureFiles(Platform& platform, const StoreSetup& setup,
                                              int64_t entry, std::optional<BodyMemo>* memo,
                                              bool ordinary_files_only = false,
                                              const std::optional<FileIdentity>& drawn_from = {},
                                              bool* store_replaced = nullptr);

// Opens the store for a read through `result`.
std::unique_ptr<File> OpenStoreFile(Platform& platform, const std::string& path,
                                    PendingResult& result);
// The failure an open of the store recorded in `result`, if any.
std::optional<RunFailure> CheckStoreOpen(PendingResult& result);

}  // namespace plumo

#endif  // PLUMO_ROTATOR_SIGNATURE_FILES_H_
