#ifndef PLUMO_SIGNATURE_SAVED_ROUND_H_
#define PLUMO_SIGNATURE_SAVED_ROUND_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "signature/entry_catalog.h"
#include "signature/passing_entries.h"
#include "signature/round_draw.h"

namespace plumo {

// The file beside a store that keeps its current round across runs.
inline std::string SeenFileOf(const std::string& store_path) { return store_path + ".seen"; }

// The longest a draw waits for another program's hold on the saved round, in milliseconds.
inline constexpr int kRoundLockWait = 100;

// Draws one of `passing` (indexes into catalog.entries, not empty) so that, across
// runs, every entry that passes comes once before any comes again, and never the same
// twice in a row. The round is read from and saved to SeenFileOf(store_path), under the
// round's lock; when the lock cannot be had within kRoundLockWait, the round is read but
// not saved. A file that is missing, cannot be read or is no round starts a new one, and
// one that cannot be written keeps none: the draw is still made, and nothing is said.
// Writes nothing but that file (and the store's lock file, where it is missing). Returns
// the index drawn. The draw is seeded from `clock`.
size_t DrawInSavedRound(Platform& platform, const std::string& store_path,
                        const EntryCatalog& catalog, PassingEntries passing,
                        const ClockReading& clock);

// The saved round of one store as a program that draws again and again keeps it (the
// watcher): in memory too, so that the file is read again only once another program
// replaced it, and a round that cannot be saved still goes on while the program runs.
class SavedRound {
 public:
  SavedRound(Platform& platform, std::string store_path);

  // Draws among `passing` (indexes into the keys of `index`, not empty) as
  // DrawInSavedRound does, and saves nothing: the round is left as it is until Commit.
  // The index is the caller's, so that draws over the same keys build it once.
  size_t Draw(const KeyIndex& index, PassingEntries passing, const DrawBelowBound& draw);
  // Gives out `drawn`, an index Draw gave for these keys and passing ones, and saves the
  // round with it where the lock can be had.
  void Commit(const KeyIndex& index, PassingEntries passing, size_t drawn);
  // Draw and Commit at once, all under the lock where it can be had.
  size_t Next(const std::vector<uint64_t>& keys, PassingEntries passing,
              const DrawBelowBound& draw);

 private:
  std::unique_ptr<RoundLock> Lock();
  // Reads the file again where it is not the one last read or written.
  void Refresh(size_t entries);
  bool Save(std::span<const uint64_t> seen);
  // Marks what the file holds now as the round of `index`; false where it is no round.
  bool ReadMarks(const KeyIndex& index);
  // Whether marks_ are of `index` and of the file as it is now.
  bool MarksServe(const KeyIndex& index);
  // Under the lock: the file's round with `drawn` given out, written as the old file is
  // read again. False where the round could not be saved.
  bool SaveFromFile(const KeyIndex& index, PassingEntries passing, size_t drawn);
  // The round with `drawn` given out kept here, where the file cannot keep it.
  void KeepHeld(const KeyIndex& index, PassingEntries passing, size_t drawn, bool locked);

  Platform& platform_;
  const std::string store_path_;
  const std::string seen_path_;
  // The round, held only where it could not be saved (`held_`), or for Next: otherwise
  // the file holds it and each draw reads it as marks, so that a long round costs a byte
  // an entry, not its keys.
  std::vector<uint64_t> seen_;
  bool held_ = false;
  // What the last Draw read of seen_ with `read_with_`, until seen_ changes.
  std::optional<RoundReading> reading_;
  const KeyIndex* read_with_ = nullptr;
  // What the last Draw read of the file with `read_with_`, and of which file.
  std::optional<RoundMarks> marks_;
  std::optional<FileIdentity> marked_file_;
  bool marked_round_ = false;         // the file held a round
  bool known_ = false;                // once the file was looked at
  std::optional<FileIdentity> file_;  // as last read or written; none when missing
};

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_SAVED_ROUND_H_
