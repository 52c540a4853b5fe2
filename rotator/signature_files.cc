#include "rotator/signature_files.h"

#include <vector>

#include "platform/result_codes.h"
#include "platform/string_file.h"
#include "signature/entry_index_rebuild.h"
#include "store/path.h"
#include "store/text_reader.h"

namespace plumo {

namespace {

// The folder in which a missing store was looked for, for the message that names it.
std::string FolderSearched(Platform& platform, const std::string& store_path) {
  std::string folder = DirectoryOf(store_path, platform.PathSeparator());
  return folder.empty() ? platform.WorkingDirectory().value_or(".") : folder;
}

// A signature file that is the store itself, by any name or link, would overwrite the
// user's signatures with one of them.
bool AnyTargetIsTheStore(Platform& platform, const StoreSetup& setup) {
  const std::optional<FileIdentity> store = platform.IdentityOf(setup.store_path);
  if (!store) return false;
  const FilesSettings& settings = setup.settings;
  std::vector<std::string> targets = {settings.sig_file, settings.sig2_file};
  if (settings.rev) targets.push_back(setup.temporary);
  for (const std::string& target : targets) {
    if (target.empty()) continue;  // standard output
    const std::optional<FileIdentity> identity = platform.IdentityOf(target);
    if (identity && SameFile(*identity, *store)) return true;
  }
  return false;
}

// A store up to this size is read once for both passes, instead of once a pass: a run
// on a small store is mostly its opens and reads. Well below kSmallestIndexedStore.
constexpr uint64_t kHeldStoreLimit = 64 * 1024;

// The whole of the store opened as `file`, when it is an ordinary file no larger than
// kHeldStoreLimit and reads without failing; otherwise nullopt, `file` at its start for
// a pass to read it and meet any failure itself.
std::optional<std::string> ReadSmallStore(File& file, const std::optional<FileIdentity>& identity) {
  if (!identity || identity->size > kHeldStoreLimit) return std::nullopt;
  // One byte more than the store held when opened, to see that it ends there.
  std::string bytes(identity->size + 1, '\0');
  size_t held = 0;
  int code = 0;
  for (;;) {
    const std::ptrdiff_t got = file.Read(bytes.data() + held, bytes.size() - held, &code);
    if (got == 0) break;
    // A store that grew since is read as any other.
    if (got < 0 || (held += static_cast<size_t>(got)) == bytes.size()) {
      file.Seek(0);
      return std::nullopt;
    }
  }
  bytes.resize(held);
  return bytes;
}

}  // namespace

std::unique_ptr<File> OpenStoreFile(Platform& platform, const std::string& path,
                                    PendingResult& result) {
  int code = 0;
  std::unique_ptr<File> file = platform.OpenForReading(path, &code);
  result.Record(code);
  return file;
}

std::optional<RunFailure> CheckStoreOpen(PendingResult& result) {
  int code = result.Examine();
  if (code == 0 || code == result_code::kFileNotOpen) return std::nullopt;
  if (code == result_code::kFileNotFound) return RunFailure{RunFailure::Kind::kStoreMissing};
  return RunFailure{RunFailure::Kind::kIoError, code};
}

std::optional<RunFailure> ReadStoreSetup(Platform& platform, StoreSetup* setup) {
  const std::optional<std::string> store_path = StorePathInWorkingDirectory(platform);
  if (!store_path)
    return RunFailure{RunFailure::Kind::kStoreMissing, 0, "."};  // no working directory
  return ReadStoreSetup(platform, *store_path, setup);
}

std::optional<RunFailure> ReadStoreSetup(Platform& platform, const std::string& store_path,
                                         StoreSetup* setup) {
  return ReadStoreSetup(platform, StoreLocation{store_path, "", std::string(kStoreName)}, setup);
}

std::optional<RunFailure> ReadStoreSetup(Platform& platform, const StoreLocation& location,
                                         StoreSetup* setup) {
  if (auto failure = ReadStoreSettings(platform, location, setup)) return failure;
  if (AnyTargetIsTheStore(platform, *setup)) return RunFailure{RunFailure::Kind::kWriteFailure};
  return std::nullopt;
}

std::optional<RunFailure> ReadStoreSettings(Platform& platform, const StoreLocation& location,
                                            StoreSetup* setup) {
  const std::string& store_path = location.path;
  if (!platform.IsOrdinaryFile(store_path)) {
    return RunFailure{RunFailure::Kind::kStoreMissing, 0, FolderSearched(platform, store_path)};
  }
  setup->store_path = store_path;
  // Defaults in place of keys that could not be read would name other files.
  int settings_failure = 0;
  setup->settings = ReadFilesSettings(platform, store_path, &settings_failure);
  // The store can go between two opens, when another program replaces it.
  if (settings_failure == result_code::kFileNotFound)
    return RunFailure{RunFailure::Kind::kStoreMissing};
  if (settings_failure != 0) return RunFailure{RunFailure::Kind::kIoError, settings_failure};
  FilesSettings& settings = setup->settings;
  settings.sig_file = NameInStoreFolder(platform, location, settings.sig_file);
  settings.sig2_file = NameInStoreFolder(platform, location, settings.sig2_file);
  setup->temporary = NameInStoreFolder(platform, location, std::string(kTemporaryName));
  return std::nullopt;
}

std::optional<RunFailure> WriteSignatureFiles(Platform& platform, const StoreSetup& setup,
                                              int64_t entry, std::optional<BodyMemo>* memo,
                                              bool ordinary_files_only,
                                              const std::optional<FileIdentity>& drawn_from,
                                              bool* store_replaced, const EntryChooser& choose,
                                              bool* index_held) {
  const FilesSettings& settings = setup.settings;
  PassSettings pass{settings.sigs, settings.rev};
  pass.entry = entry;
  pass.temporary = setup.temporary;
  PendingResult result;
  std::unique_ptr<TextReader> store;
  std::optional<std::string> held;  // the small store's bytes, read by the first pass
  std::optional<FileIdentity> held_identity;
  std::optional<EntryIndex> index;
  if (index_held) *index_held = false;
  bool small_store = false;
  for (const std::string* target : {&settings.sig_file, &settings.sig2_file}) {
    if (ordinary_files_only &&
        (target->empty() || platform.KindOf(*target) == FileSystem::Kind::kOther)) {
      continue;
    }
    // The second draw comes from a fresh clock reading, after the first pass: equal
    // readings give both files the same entry. What the first pass learned spares the
    // second a read of the body, while the store is unchanged. A failure to open the
    // store again is reported when the pass creates its output.
    const ClockReading clock = platform.TimeOfDay();
    if (!store) {
      std::unique_ptr<File> file = OpenStoreFile(platform, setup.store_path, result);
      if (auto failure = CheckStoreOpen(result)) return failure;
      if (file) {
        held_identity = file->Identity();
        held = ReadSmallStore(*file, held_identity);
      }
      if (held) {
        result.Record(file->Close());
        file = std::make_unique<StringFile>(StringFile::Borrowed{}, *held, *held_identity);
      }
      // A held store needs no more buffer than its bytes: no heap to grow for it.
      store =
          std::make_unique<TextReader>(std::move(file), &result, held ? held->size() : UINT64_MAX);
    } else if (held) {
      store->Reopen(std::make_unique<StringFile>(StringFile::Borrowed{}, *held, *held_identity));
    } else {
      store->Reopen(OpenStoreFile(platform, setup.store_path, result));
    }
    const std::optional<FileIdentity> opened = store->Identity();
    if (drawn_from && opened && opened != drawn_from) {
      *store_replaced = true;
      return std::nullopt;
    }
    if (choose) {
      pass.entry = choose(clock);
      pass.header_only = pass.entry == 0;
    }
    // A store too small for an index has none to look for: its runs stay as quick.
    small_store = opened && opened->size < kSmallestIndexedStore;
    if (!index && opened && !small_store) {
      index = OpenEntryIndex(platform, setup.store_path, *opened);
    }
    // An index made for another state of the store says nothing of this one.
    if (index && opened && !index->ReadFor(*opened)) index->Distrust();
    if (auto failure = RunSignaturePass(platform, *store, *target, pass, clock, result, memo,
                                        index ? &*index : nullptr)) {
      return RunFailureOfPass(*failure, *target);
    }
  }
  if (index_held) *index_held = small_store || (index && index->trusted());
  return std::nullopt;
}

}  // namespace plumo
