#include "rotator/rotator_run.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/leftovers.h"
#include "rotator/messages.h"
#include "rotator/signature_files.h"
#include "signature/entry_catalog.h"
#include "signature/entry_index.h"
#include "signature/entry_index_rebuild.h"
#include "signature/random_draw.h"

namespace plumo {

namespace {

// No run takes this long: a new signature file older than this was left by a killed one.
constexpr int64_t kLeftoverAge = 60;  // seconds

// The entries that pass `filter`, relaxed where none does, with its notes.
std::optional<RunFailure> FilterStore(Platform& platform, const StoreSetup& setup,
                                      const EntryFilter& filter, FilteredEntries* filtered) {
  PendingResult result;
  TextReader store(OpenStoreFile(platform, setup.store_path, result), &result);
  if (auto failure = CheckStoreOpen(result)) return failure;
  const std::optional<EntryCatalog> catalog = ReadEntryCatalog(store, setup.settings.sigs);
  if (auto failure = CheckStoreOpen(result)) return failure;
  if (!catalog) return RunFailure{RunFailure::Kind::kNoBody};
  *filtered = FilterEntries(*catalog, filter, setup.settings.rev);
  for (const std::string& note : FilterNotes(filter, *filtered)) {
    platform.WriteStandardError(note + "\n");
  }
  return std::nullopt;
}

// Writes both files; *index_held tells whether the store's entry index held for them.
std::optional<RunFailure> WriteFiles(Platform& platform, const StoreSetup& setup,
                                     const EntryFilter& filter, bool* index_held) {
  std::optional<BodyMemo> memo;
  if (filter.empty()) {
    return WriteSignatureFiles(platform, setup, 0, &memo, false, {}, nullptr, {}, index_held);
  }
  // A filtered run reads the whole store anyway: it leaves the index to the next plain one.
  *index_held = true;
  FilteredEntries filtered;
  if (auto failure = FilterStore(platform, setup, filter, &filtered)) return failure;
  const std::vector<size_t>& passing = filtered.passing;
  auto choose = [&](const ClockReading& clock) -> int64_t {
    if (passing.empty()) return 0;
    return static_cast<int64_t>(passing[DrawBelow(clock, static_cast<uint32_t>(passing.size()))]) +
           1;
  };
  return WriteSignatureFiles(platform, setup, 0, &memo, false, {}, nullptr, choose);
}

std::optional<RunFailure> Rotate(Platform& platform, const RunOptions& options) {
  const std::optional<StoreLocation> location = LocateStore(platform, options.store);
  if (!location)
    return RunFailure{RunFailure::Kind::kStoreMissing, 0, "."};  // no working directory
  StoreSetup setup;
  if (auto failure = ReadStoreSetup(platform, *location, &setup)) return failure;
  std::vector<std::string> targets;
  for (const std::string* target : {&setup.settings.sig_file, &setup.settings.sig2_file}) {
    if (!target->empty()) targets.push_back(*target);
  }
  RemoveLeftovers(platform, targets, kLeftoverAge);
  bool index_held = false;
  if (auto failure = WriteFiles(platform, setup, options.filter, &index_held)) return failure;
  // An empty MailClient is the user who starts the mail client and keeps the files
  // fresh with plumo --watch: there is none to start.
  if (!setup.settings.mail_client.empty() &&
      !platform.StartMailClient(setup.settings.mail_client)) {
    return RunFailure{RunFailure::Kind::kMailClientNotStarted, 0, setup.settings.mail_client};
  }
  // The run that finds no index that holds makes it for the next ones, once the mail
  // client is on its way; a new index a killed run left is removed first.
  if (!index_held) {
    RemoveLeftovers(platform, setup.store_path + std::string(kEntryIndexSuffix), kLeftoverAge);
    RebuildEntryIndex(platform, setup.store_path, kSmallestIndexedStore);
  }
  return std::nullopt;
}

}  // namespace

int RunRotator(Platform& platform, const RunOptions& options) {
  std::optional<RunFailure> failure = Rotate(platform, options);
  if (!failure) return 0;
  platform.ShowMessage(RotatorCaption(), MessageText(*failure), MessageStyle::kWarning);
  if (const std::string hint = FailureHint(*failure); !hint.empty()) {
    platform.WriteStandardError(hint);
  }
  return 1;
}

}  // namespace plumo
