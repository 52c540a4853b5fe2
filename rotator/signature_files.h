#ifndef PLUMO_ROTATOR_SIGNATURE_FILES_H_
#define PLUMO_ROTATOR_SIGNATURE_FILES_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "rotator/run_failure.h"
#include "rotator/store_location.h"
#include "signature/signature_pass.h"
#include "store/files_settings.h"

namespace plumo {

// The store and the [Files] settings it holds now, its relative names taken from where
// they start.
struct StoreSetup {
  std::string store_path;
  FilesSettings settings;
  std::string temporary = std::string(kTemporaryName);  // Plumo.tmp's path
};

// Reads the store's settings, refusing a store that is missing, cannot be read, or is
// itself one of the files a pass would write.
std::optional<RunFailure> ReadStoreSetup(Platform& platform, StoreSetup* setup);
// The same for the store at `store_path`, whose relative names start in the working
// directory.
std::optional<RunFailure> ReadStoreSetup(Platform& platform, const std::string& store_path,
                                         StoreSetup* setup);
// Reads the settings of the store at `location` as ReadStoreSetup does, but for the
// check of the files a pass would write, for a run that writes none.
std::optional<RunFailure> ReadStoreSettings(Platform& platform, const StoreLocation& location,
                                            StoreSetup* setup);
// The same for the store at `location`: SigFile, Sig2File and Plumo.tmp start in its
// names folder when they are relative.
std::optional<RunFailure> ReadStoreSetup(Platform& platform, const StoreLocation& location,
                                         StoreSetup* setup);

// A pass's entry (from 1) drawn from a clock reading; 0 for none.
using EntryChooser = std::function<int64_t(const ClockReading&)>;

// Writes SigFile, then Sig2File, each by its own signature pass. `entry` above 0 gives
// both that entry; otherwise each pass draws from its own clock reading, through
// `choose` when given: it turns that reading into the entry (from 1), or 0 for the
// header alone. `memo` is what
// the last pass learned, carried from pass to pass. With `ordinary_files_only`, a file
// that is no ordinary file (a device, a FIFO) and standard output are left out. With
// `drawn_from`, each open of the store must find that file, unchanged: otherwise
// nothing more is written and `*store_replaced` is set, since `entry` may be another
// text there. The passes go to their entries through the store's entry index where it
// holds for the store as opened; `*index_held`, when given, tells whether it did for
// every pass, or the store is too small to be given one (kSmallestIndexedStore).
std::optional<RunFailure> WriteSignatureFiles(
    Platform& platform, const StoreSetup& setup, int64_t entry, std::optional<BodyMemo>* memo,
    bool ordinary_files_only = false, const std::optional<FileIdentity>& drawn_from = {},
    bool* store_replaced = nullptr, const EntryChooser& choose = {}, bool* index_held = nullptr);

// Opens the store for a read through `result`.
std::unique_ptr<File> OpenStoreFile(Platform& platform, const std::string& path,
                                    PendingResult& result);
// The failure an open of the store recorded in `result`, if any.
std::optional<RunFailure> CheckStoreOpen(PendingResult& result);

}  // namespace plumo

#endif  // PLUMO_ROTATOR_SIGNATURE_FILES_H_
