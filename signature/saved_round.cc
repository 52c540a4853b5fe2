#include "signature/saved_round.h"

#include <algorithm>
#include <utility>

#include "platform/leftovers.h"
#include "platform/replacing_file.h"
#include "signature/random_draw.h"
#include "signature/seen_keys.h"

namespace plumo {

namespace {

// The round that the file at `path` holds, or a new one where it holds none that a store
// of `entries` entries can have. Read in pieces: a long round is held as keys alone.
std::vector<uint64_t> ReadSeenKeys(FileSystem& files, const std::string& path, size_t entries) {
  if (files.KindOf(path) != FileSystem::Kind::kOrdinaryFile) return {};
  int code = 0;
  std::unique_ptr<File> file = files.OpenForReading(path, &code);
  if (!file) return {};
  const size_t longest = LongestSeenText(entries);
  const std::optional<FileIdentity> identity = file->Identity();
  const size_t now = identity ? static_cast<size_t>(identity->size) : 0;
  // Room too for a round as long as the store's, which a pass takes in its place:
  // pages not written to cost nothing.
  SeenKeysReader reader(std::max(std::min(now, longest) / 17, entries + 1));
  constexpr size_t kPiece = 64 * 1024;
  auto piece = std::make_unique_for_overwrite<char[]>(kPiece);
  size_t size = 0;
  for (;;) {
    const std::ptrdiff_t got = file->Read(piece.get(), kPiece, &code);
    if (got < 0) return {};
    if (got == 0) break;
    size += static_cast<size_t>(got);
    if (size > longest) return {};
    if (!reader.Add(std::string_view(piece.get(), static_cast<size_t>(got)))) return {};
  }
  file->Close();
  return reader.Finish().value_or(std::vector<uint64_t>{});
}

}  // namespace

size_t DrawInSavedRound(Platform& platform, const std::string& store_path,
                        const EntryCatalog& catalog, PassingEntries passing,
                        const ClockReading& clock) {
  SavedRound round(platform, store_path);
  return round.Next(catalog.keys, passing, [&](uint32_t bound) { return DrawBelow(clock, bound); });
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
  // A file replaced between the look and the read is read again next time. The round
  // held goes first, so that a long one is not held twice.
  reading_.reset();
  seen_ = std::vector<uint64_t>();
  seen_ = ReadSeenKeys(platform_, seen_path_, entries);
  file_ = file;
  known_ = true;
}

// Under the lock: no other program writes the file meanwhile, so every new file of its
// replacements that is still there was left by a killed one.
void SavedRound::Save(std::vector<uint64_t> seen) {
  seen_ = std::move(seen);
  RemoveLeftovers(platform_, seen_path_, 0);
  // The name itself is replaced, never a link there followed; the round's file is no
  // one's to lose, so it is not written through to the disk.
  ReplacingFile file(platform_, seen_path_, Placement::kBesideName);
  file.TakeAccessOf(store_path_);
  // In pieces, so that a long round is never held as text too.
  constexpr size_t kPiece = 2048;
  for (size_t from = 0; from < seen_.size(); from += kPiece) {
    const size_t to = std::min(seen_.size(), from + kPiece);
    file.Write(FormatSeenKeys(std::span(seen_).subspan(from, to - from)));
  }
  if (file.Commit() == 0) file_ = platform_.IdentityOf(seen_path_);
}

size_t SavedRound::Draw(const KeyIndex& index, PassingEntries passing, const DrawBelowBound& draw) {
  // A file is replaced whole, so it can be read without the lock.
  Refresh(index.keys().size());
  reading_.emplace();
  read_with_ = &index;
  return DrawnInRound(seen_, index, passing, draw, &*reading_);
}

void SavedRound::Commit(const KeyIndex& index, PassingEntries passing, size_t drawn) {
  std::unique_ptr<RoundLock> lock = Lock();
  if (lock) Refresh(index.keys().size());
  // Unless the round was read again since the draw, the draw's reading of it serves.
  std::vector<uint64_t> seen =
      reading_ && read_with_ == &index
          ? RecordAfterReading(std::move(seen_), index, passing, drawn, std::move(*reading_))
          : RecordInRound(std::move(seen_), index, passing, drawn);
  reading_.reset();
  if (lock) {
    Save(std::move(seen));
  } else {
    seen_ = std::move(seen);
  }
}

size_t SavedRound::Next(const std::vector<uint64_t>& keys, PassingEntries passing,
                        const DrawBelowBound& draw) {
  std::unique_ptr<RoundLock> lock = Lock();
  Refresh(keys.size());
  reading_.reset();
  RoundDraw drawn = DrawInRound(seen_, keys, passing, draw);
  if (lock) {
    Save(std::move(drawn.seen));
  } else {
    seen_ = std::move(drawn.seen);
  }
  return drawn.index;
}

}  // namespace plumo
