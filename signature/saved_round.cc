#include "signature/saved_round.h"

#include <algorithm>
#include <utility>

#include "platform/leftovers.h"
#include "platform/replacing_file.h"
#include "signature/random_draw.h"
#include "signature/seen_keys.h"

namespace plumo {

namespace {

// Keys written, and marked, a piece at a time.
constexpr size_t kKeysAPiece = 2048;

// The round's file opened for reading, or none where it is missing, no ordinary file or
// cannot be opened.
std::unique_ptr<File> OpenSeenFile(FileSystem& files, const std::string& path) {
  if (files.KindOf(path) != FileSystem::Kind::kOrdinaryFile) return nullptr;
  int code = 0;
  return files.OpenForReading(path, &code);
}

// Gives `reader` the text of `file` in pieces, so that a long round is never held as
// text, and then finishes it. False where it cannot be read or is no round that a store
// of `entries` entries can have.
template <typename Finished>
bool ReadSeenText(File& file, size_t entries, SeenKeysReader& reader, Finished finished) {
  const size_t longest = LongestSeenText(entries);
  constexpr size_t kPiece = 64 * 1024;
  auto piece = std::make_unique_for_overwrite<char[]>(kPiece);
  size_t size = 0;
  int code = 0;
  for (;;) {
    const std::ptrdiff_t got = file.Read(piece.get(), kPiece, &code);
    if (got < 0) return false;
    if (got == 0) break;
    size += static_cast<size_t>(got);
    if (size > longest) return false;
    if (!reader.Add(std::string_view(piece.get(), static_cast<size_t>(got)))) return false;
  }
  file.Close();
  std::optional<std::vector<uint64_t>> keys = reader.Finish();
  if (!keys) return false;
  finished(std::move(*keys));
  return true;
}

// The round that the file at `path` holds, or a new one where it holds none that a store
// of `entries` entries can have.
std::vector<uint64_t> ReadSeenKeys(FileSystem& files, const std::string& path, size_t entries) {
  std::unique_ptr<File> file = OpenSeenFile(files, path);
  if (!file) return {};
  const std::optional<FileIdentity> identity = file->Identity();
  const size_t now = identity ? static_cast<size_t>(identity->size) : 0;
  // Room too for a round as long as the store's, which a pass takes in its place:
  // pages not written to cost nothing.
  SeenKeysReader reader(std::max(std::min(now, LongestSeenText(entries)) / 17, entries + 1));
  std::vector<uint64_t> seen;
  ReadSeenText(*file, entries, reader, [&](std::vector<uint64_t> keys) { seen = std::move(keys); });
  return seen;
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
bool SavedRound::Save(std::span<const uint64_t> seen) {
  RemoveLeftovers(platform_, seen_path_, 0);
  // The name itself is replaced, never a link there followed; the round's file is no
  // one's to lose, so it is not written through to the disk.
  ReplacingFile file(platform_, seen_path_, Placement::kBesideName);
  file.TakeAccessOf(store_path_);
  // In pieces, so that a long round is never held as text too.
  for (size_t from = 0; from < seen.size(); from += kKeysAPiece) {
    file.Write(FormatSeenKeys(seen.subspan(from, std::min(kKeysAPiece, seen.size() - from))));
  }
  if (file.Commit() != 0) return false;
  file_ = platform_.IdentityOf(seen_path_);
  known_ = true;
  return true;
}

bool SavedRound::ReadMarks(const KeyIndex& index) {
  marks_.emplace(index);
  // A file replaced between the look and the read is read again next time.
  marked_file_ = platform_.IdentityOf(seen_path_);
  marked_round_ = false;
  std::unique_ptr<File> file = OpenSeenFile(platform_, seen_path_);
  if (!file) return false;
  std::vector<uint64_t> piece;
  piece.reserve(kKeysAPiece);
  SeenKeysReader reader([&](uint64_t key) {
    piece.push_back(key);
    if (piece.size() < kKeysAPiece) return;
    marks_->Add(piece);
    piece.clear();
  });
  marked_round_ = ReadSeenText(*file, index.keys().size(), reader,
                               [&](std::vector<uint64_t>) { marks_->Add(piece); });
  // No round: a new one.
  if (!marked_round_) marks_.emplace(index);
  return marked_round_;
}

bool SavedRound::MarksServe(const KeyIndex& index) {
  return marks_ && marks_->Of(index) && platform_.IdentityOf(seen_path_) == marked_file_;
}

bool SavedRound::SaveFromFile(const KeyIndex& index, PassingEntries passing, size_t drawn) {
  // Where another program went on with the round since the draw read it, its round.
  if (!MarksServe(index)) ReadMarks(index);
  marks_->Record(passing, drawn);
  RemoveLeftovers(platform_, seen_path_, 0);
  ReplacingFile out(platform_, seen_path_, Placement::kBesideName);
  out.TakeAccessOf(store_path_);
  std::vector<uint64_t> piece;
  piece.reserve(kKeysAPiece);
  if (marked_round_) {
    // Under the lock, the file is the one the marks were read from.
    std::unique_ptr<File> file = OpenSeenFile(platform_, seen_path_);
    if (!file) return false;
    SeenKeysReader reader([&](uint64_t key) {
      if (!marks_->Keeps(key)) return;
      piece.push_back(key);
      if (piece.size() < kKeysAPiece) return;
      out.Write(FormatSeenKeys(piece));
      piece.clear();
    });
    if (!ReadSeenText(*file, index.keys().size(), reader, [](std::vector<uint64_t>) {})) {
      return false;
    }
  }
  piece.push_back(marks_->DrawnKey());
  out.Write(FormatSeenKeys(piece));
  if (out.Commit() != 0) return false;
  marks_->Recorded();
  file_ = marked_file_ = platform_.IdentityOf(seen_path_);
  marked_round_ = known_ = true;
  return true;
}

void SavedRound::KeepHeld(const KeyIndex& index, PassingEntries passing, size_t drawn,
                          bool locked) {
  marks_.reset();
  // Where the file held the round, its keys are read now; a held one takes in what
  // another program saved meanwhile where the lock is had.
  if (!held_) known_ = false;
  if (!held_ || locked) Refresh(index.keys().size());
  // Unless the round was read again since the draw, the draw's reading of it serves.
  seen_ = reading_ && read_with_ == &index
              ? RecordAfterReading(std::move(seen_), index, passing, drawn, std::move(*reading_))
              : RecordInRound(std::move(seen_), index, passing, drawn);
  reading_.reset();
  held_ = true;
}

size_t SavedRound::Draw(const KeyIndex& index, PassingEntries passing, const DrawBelowBound& draw) {
  reading_.reset();
  read_with_ = &index;
  // A file is replaced whole, so it can be read without the lock.
  if (held_ && platform_.IdentityOf(seen_path_) == file_) {
    marks_.reset();
    reading_.emplace();
    return DrawnInRound(seen_, index, passing, draw, &*reading_);
  }
  // The file holds the round: it is read as marks, its keys not held, unless these keys'
  // marks of it are still those of the file.
  held_ = false;
  seen_ = std::vector<uint64_t>();
  if (!MarksServe(index)) ReadMarks(index);
  return marks_->Drawn(passing, draw);
}

void SavedRound::Commit(const KeyIndex& index, PassingEntries passing, size_t drawn) {
  std::unique_ptr<RoundLock> lock = Lock();
  const bool from_file = lock && !held_;
  if (from_file && SaveFromFile(index, passing, drawn)) return;
  KeepHeld(index, passing, drawn, lock != nullptr);
  if (lock && !from_file && Save(seen_)) {
    held_ = false;
    seen_ = std::vector<uint64_t>();
  }
}

size_t SavedRound::Next(const std::vector<uint64_t>& keys, PassingEntries passing,
                        const DrawBelowBound& draw) {
  std::unique_ptr<RoundLock> lock = Lock();
  if (!held_) known_ = false;
  Refresh(keys.size());
  reading_.reset();
  marks_.reset();
  RoundDraw drawn = DrawInRound(seen_, keys, passing, draw);
  seen_ = std::move(drawn.seen);
  held_ = !(lock && Save(seen_));
  return drawn.index;
}

}  // namespace plumo
