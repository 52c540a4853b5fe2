#include "signature/saved_round.h"

#include <utility>

#include "platform/leftovers.h"
#include "platform/replacing_file.h"
#include "signature/random_draw.h"
#include "signature/seen_keys.h"

namespace plumo {

namespace {

// The round that the file at `path` holds, or a new one where it holds none that a store
// of `entries` entries can have.
std::vector<uint64_t> ReadSeenKeys(FileSystem& files, const std::string& path, size_t entries) {
  if (files.KindOf(path) != FileSystem::Kind::kOrdinaryFile) return {};
  int code = 0;
  std::unique_ptr<File> file = files.OpenForReading(path, &code);
  if (!file) return {};
  const size_t longest = LongestSeenText(entries);
  std::string text(longest + 1, '\0');
  size_t size = 0;
  while (size < text.size()) {
    const std::ptrdiff_t got = file->Read(text.data() + size, text.size() - size, &code);
    if (got < 0) return {};
    if (got == 0) break;
    size += static_cast<size_t>(got);
  }
  file->Close();
  if (size > longest) return {};
  text.resize(size);
  return ParseSeenKeys(text).value_or(std::vector<uint64_t>{});
}

}  // namespace

std::vector<uint64_t> KeysOf(const EntryCatalog& catalog) {
  std::vector<uint64_t> keys;
  keys.reserve(catalog.entries.size());
  for (const CatalogEntry& entry : catalog.entries) keys.push_back(entry.key);
  return keys;
}

size_t DrawInSavedRound(Platform& platform, const std::string& store_path,
                        const EntryCatalog& catalog, const std::vector<size_t>& passing,
                        const ClockReading& clock) {
  SavedRound round(platform, store_path);
  return round.Next(KeysOf(catalog), passing,
                    [&](uint32_t bound) { return DrawBelow(clock, bound); });
}

SavedRound::SavedRound(Platform& platform, std::string store_path)
    : platform_(platform),
      store_path_(std::move(store_path)),
      seen_path_(SeenFileOf(store_path_)) {}

std::unique_ptr<RoundLock> SavedRound::Lock() {
  int code = 0;
  return platform_.TryLockRound(store_path_, kRoundLockWait, &code);
}

void SavedRound::Refresh(size_t entries) {
  std::optional<FileIdentity> file = platform_.IdentityOf(seen_path_);
  if (known_ && file == file_) return;
  // A file replaced between the look and the read is read again next time.
  seen_ = ReadSeenKeys(platform_, seen_path_, entries);
  round_.reset();
  file_ = file;
  known_ = true;
}

Round& SavedRound::RoundFor(const std::vector<uint64_t>& keys, const std::vector<size_t>& passing) {
  if (round_ && keys == round_keys_ && passing == round_passing_) return *round_;
  std::vector<uint64_t> seen = round_ ? round_->seen() : std::move(seen_);
  round_.emplace(seen, keys, passing);
  round_keys_ = keys;
  round_passing_ = passing;
  return *round_;
}

// Under the lock: no other program writes the file meanwhile, so every new file of its
// replacements that is still there was left by a killed one.
void SavedRound::Save() {
  RemoveLeftovers(platform_, seen_path_, 0);
  // The name itself is replaced, never a link there followed; the round's file is no
  // one's to lose, so it is not written through to the disk.
  ReplacingFile file(platform_, seen_path_, Placement::kBesideName);
  file.TakeAccessOf(store_path_);
  file.Write(FormatSeenKeys(round_->seen()));
  if (file.Commit() == 0) file_ = platform_.IdentityOf(seen_path_);
}

size_t SavedRound::Draw(const std::vector<uint64_t>& keys, const std::vector<size_t>& passing,
                        const DrawBelowBound& draw) {
  // A file is replaced whole, so it can be read without the lock.
  Refresh(keys.size());
  return RoundFor(keys, passing).Draw(draw);
}

void SavedRound::Commit(const std::vector<uint64_t>& keys, const std::vector<size_t>& passing,
                        size_t drawn) {
  std::unique_ptr<RoundLock> lock = Lock();
  if (lock) Refresh(keys.size());
  RoundFor(keys, passing).Record(drawn);
  if (lock) Save();
}

size_t SavedRound::Next(const std::vector<uint64_t>& keys, const std::vector<size_t>& passing,
                        const DrawBelowBound& draw) {
  std::unique_ptr<RoundLock> lock = Lock();
  Refresh(keys.size());
  Round& round = RoundFor(keys, passing);
  const size_t drawn = round.Draw(draw);
  round.Record(drawn);
  if (lock) Save();
  return drawn;
}

}  // namespace plumo
