#ifndef PLUMO_SIGNATURE_SIGNATURE_PASS_H_
#define PLUMO_SIGNATURE_SIGNATURE_PASS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "signature/entry_index.h"
#include "signature/entry_marks.h"
#include "signature/pass_failure.h"
#include "store/pending_result.h"
#include "store/text_reader.h"

namespace plumo {

// With Rev on, the header waits here until the entry is written.
inline constexpr std::string_view kTemporaryName = "Plumo.tmp";

struct PassSettings {
  int32_t sigs = -1;
  bool rev = false;
  int64_t entry = 0;         // above 0: this entry (from 1) is copied in place of a draw
  bool header_only = false;  // no entry at all, where a filter leaves none
  // Where the header waits with Rev on: beside the store with --store.
  std::string temporary = std::string(kTemporaryName);
};

// What a pass learned of the store's body, so that the next pass over the same,
// unchanged file reads only what it must: it reads on from the nearest place before
// its entry that this tells of.
struct BodyMemo {
  FileIdentity store;           // the file read, with its size and modification time
  uint64_t body = 0;            // the first byte after the "[Body]" line
  int64_t entry = 0;            // the closed entry copied; 0 when there was none
  uint64_t entry_start = 0;     // its first byte
  uint64_t after_entry = 0;     // the first byte after its separator line
  int64_t closed_entries = -1;  // how many entries the body closes, when they were counted
  EntryMarks marks;             // where entries read past begin
};

// Writes the store's header block and one randomly chosen entry (the entry first with
// Rev on) to `target`, or to standard output when `target` is empty. `store` stands at
// its first line and is closed here. The draw is seeded from `clock`.
//
// The target (Placement::kBesideTargetOrInPlace) and, with Rev on, Plumo.tmp
// (Placement::kBesideName) are written through CreateBeside and put in place through
// Replace only when the whole pass succeeded, Plumo.tmp first; the header is read back
// from Plumo.tmp's new file before that. On any failure, a read failure or a store
// without [Body] included, both are removed and every file is as it was. Files are
// reached only through `files`.
//
// `memo`, when given, is what an earlier pass learned; it is used only while the store
// is that same file, unchanged, and is replaced by what this pass learns.
//
// `index`, when given, is the store's entry index, opened for the store as opened: the
// pass goes straight to its entry through it while every place it gives holds in the
// store, and otherwise distrusts it and reads as it would without one, to the same entry.
std::optional<PassFailure> RunSignaturePass(FileSystem& files, TextReader& store,
                                            const std::string& target, const PassSettings& settings,
                                            const ClockReading& clock, PendingResult& result,
                                            std::optional<BodyMemo>* memo = nullptr,
                                            EntryIndex* index = nullptr);

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_SIGNATURE_PASS_H_
