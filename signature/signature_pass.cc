#include "signature/signature_pass.h"

#include <algorithm>
#include <memory>

#include "platform/replacing_file.h"
#include "signature/random_draw.h"
#include "store/line_rules.h"
#include "store/section_scan.h"
#include "store/text_writer.h"

namespace plumo {

namespace {

// One output of a pass: the new content of the file named, or standard output, and the
// lines that go to it.
struct Output {
  Output(FileSystem& files, const std::string& name, Placement placement, PendingResult& result)
      : file(name.empty() ? std::make_unique<ReplacingFile>(files, files.StandardOutput())
                          : std::make_unique<ReplacingFile>(files, name, placement)),
        lines(file->output(), &result) {
    result.Record(file->failure());
  }
  std::unique_ptr<ReplacingFile> file;
  TextWriter lines;
};

// Writes out and closes the output; a failure that no line met yet goes to `result`.
void Close(Output& out, PendingResult& result) {
  const bool failed_before = out.file->failure() != 0;
  const int code = out.file->Close();
  if (!failed_before) result.Record(code);
}

// Copies lines up to the next separator line, which is consumed, or up to the end.
// They end as the store's lines do; its first line end has been read by now.
void CopyUntilSeparator(TextReader& in, TextWriter& out) {
  out.set_line_ends(in.line_ends());
  std::string line;
  while (!in.AtEnd()) {
    in.ReadLine(kSignatureLineLimit, &line);
    if (IsSeparator(line)) return;
    out.WriteLine(line);
  }
}

// Passes over the lines before "[Body]", copying every header block met on the way,
// its lines ending as the store's do. Returns false when the text ends first.
bool CopyHeaderBlocks(TextReader& store, TextWriter& out) {
  SectionScanEvents events;
  events.header_line = [&](const std::string& line) {
    out.set_line_ends(store.line_ends());
    out.WriteLine(line);
  };
  return ScanToBody(store, events).has_value();
}

// Reads past up to `count` separator lines; returns how many there were.
int64_t SkipSeparators(TextReader& store, int64_t count) {
  return store.SkipPastLinesBeginningWith(kSeparator, count);
}

// Reads past up to `count` separator lines from the first byte of entry `from` (0 for
// the body's start), noting in `marks` where entries begin on the way. Returns how many
// there were.
int64_t SkipEntries(TextReader& store, int64_t from, int64_t count, EntryMarks& marks) {
  int64_t passed = 0;
  while (passed < count) {
    const int64_t at = from + passed;
    const int64_t step = std::min(count - passed, marks.NextToNote(at) - at);
    const int64_t got = SkipSeparators(store, step);
    passed += got;
    if (got < step) break;
    marks.Note(from + passed, store.Tell());
  }
  return passed;
}

// Moves to `offset` unless the store stands there: a seek drops what was read ahead.
void SeekTo(TextReader& store, uint64_t offset) {
  if (store.Tell() != offset) store.Seek(offset);
}

// The nearest place at or before the start of entry `entry` that `marks` or `known`
// tell of, or the body's start.
EntryMarks::Mark NearestKnown(uint64_t body, int64_t entry, const BodyMemo* known,
                              const EntryMarks& marks) {
  EntryMarks::Mark nearest{0, body};
  auto consider = [&](const EntryMarks::Mark& mark) {
    if (mark.entry <= entry && mark.entry > nearest.entry) nearest = mark;
  };
  if (auto mark = marks.AtOrBefore(entry)) consider(*mark);
  if (known && known->entry > 0) {
    consider({known->entry, known->entry_start});
    consider({known->entry + 1, known->after_entry});
  }
  return nearest;
}

// Entry i lies between the i-th and the (i+1)-th separator line after "[Body]". They are
// counted on from the last place `marks` or `known` tell of.
int64_t CountClosedEntries(TextReader& store, uint64_t body, const BodyMemo* known,
                           EntryMarks& marks) {
  const EntryMarks::Mark start = NearestKnown(body, INT64_MAX, known, marks);
  SeekTo(store, start.offset);
  const int64_t separators = start.entry + SkipEntries(store, start.entry, INT64_MAX, marks);
  return separators > 0 ? separators - 1 : 0;
}

// Leaves the store at the first byte of entry `entry` (from 1), read from the nearest
// place `marks` or `known` tell of, noting in `marks` the entries passed. False when the
// body has fewer separator lines.
bool ReachEntry(TextReader& store, uint64_t body, int64_t entry, const BodyMemo* known,
                EntryMarks& marks) {
  const EntryMarks::Mark start = NearestKnown(body, entry, known, marks);
  SeekTo(store, start.offset);
  const int64_t more = entry - start.entry;
  return SkipEntries(store, start.entry, more, marks) == more;
}

// Whether the entry the store stands at is closed by a separator line; it stays there.
bool EntryIsClosed(TextReader& store, int64_t entry, const BodyMemo* known) {
  if (known && entry == known->entry) return true;
  const uint64_t start = store.Tell();
  const bool closed = SkipSeparators(store, 1) == 1;
  store.Seek(start);
  return closed;
}

// Whether the separator line the index places `n`-th starts where it says: a line
// starts there, and it is the next separator line from there. Leaves the store after it.
bool SeparatorHolds(TextReader& store, EntryIndex& index, int64_t n) {
  const std::optional<uint64_t> start = index.SeparatorStart(n);
  if (!start || !store.LineBeginsAt(*start)) return false;
  uint64_t found = 0;
  return store.SkipPastLinesBeginningWith(kSeparator, 1, &found) == 1 && found == *start;
}

// Whether the index's first place is the body's first separator line and its last the
// body's last: a place left out or one too many there would number every entry wrongly.
bool EndsHold(TextReader& store, EntryIndex& index) {
  const int64_t last = index.separators();
  store.Seek(index.body());
  if (last == 0) return SkipSeparators(store, 1) == 0;
  uint64_t found = 0;
  const std::optional<uint64_t> first = index.SeparatorStart(1);
  return store.SkipPastLinesBeginningWith(kSeparator, 1, &found) == 1 && first && found == *first &&
         SeparatorHolds(store, index, last) && SkipSeparators(store, 1) == 0;
}

// Through a trusted index: whether entry `entry` is closed, the store left at its first
// line when it is. The index's ends are checked once, and the two separator lines around
// the entry each time. nullopt, and the index distrusted, when one does not hold.
std::optional<bool> IndexedEntry(TextReader& store, EntryIndex& index, int64_t entry) {
  if (!index.trusted()) return std::nullopt;
  if (!index.ends_checked()) {
    if (!EndsHold(store, index)) {
      index.Distrust();
      return std::nullopt;
    }
    index.EndsHeld();
  }
  if (entry >= index.separators()) return false;
  bool holds = SeparatorHolds(store, index, entry);
  const uint64_t start = store.Tell();
  const std::optional<uint64_t> next = index.SeparatorStart(entry + 1);
  uint64_t found = 0;
  holds = holds && next && store.SkipPastLinesBeginningWith(kSeparator, 1, &found) == 1 &&
          found == *next;
  if (!holds) {
    index.Distrust();
    return std::nullopt;
  }
  store.Seek(start);
  return true;
}

// Leaves the store at the first line of the entry to copy, and notes in *learned which
// entry that is when it is closed. An entry `chosen` by the caller is taken as Sigs'
// draw would be. Sigs is trusted while the entry it leads to is
// closed; otherwise the draw is made among the entries the body really closes, and a
// body that closes none gives entry 1, up to the end.
void GoToChosenEntry(TextReader& store, int32_t sigs, int64_t chosen, const ClockReading& clock,
                     const BodyMemo* known, EntryIndex* index, BodyMemo* learned) {
  const uint64_t body = store.Tell();
  learned->body = body;
  if (index && index->body() != body) index->Distrust();
  if (known) {
    learned->closed_entries = known->closed_entries;
    learned->marks = known->marks;
  }
  if (chosen > 0 || sigs >= 0) {
    int64_t entry = chosen > 0  ? chosen
                    : sigs == 0 ? 1
                                : int64_t{DrawBelow(clock, static_cast<uint32_t>(sigs))} + 1;
    const std::optional<bool> indexed = index ? IndexedEntry(store, *index, entry) : std::nullopt;
    if (indexed ? *indexed
                : ReachEntry(store, body, entry, known, learned->marks) &&
                      EntryIsClosed(store, entry, known)) {
      learned->entry = entry;
      learned->entry_start = store.Tell();
      return;
    }
  }
  if (learned->closed_entries < 0 && index &&
      IndexedEntry(store, *index, index->separators()).has_value()) {
    learned->closed_entries = std::max<int64_t>(index->separators() - 1, 0);
  }
  if (learned->closed_entries < 0) {
    learned->closed_entries = CountClosedEntries(store, body, known, learned->marks);
  }
  const int64_t closed = learned->closed_entries;
  int64_t entry = closed > 0 ? int64_t{DrawBelow(clock, static_cast<uint32_t>(closed))} + 1 : 1;
  if (closed == 0 || !index || IndexedEntry(store, *index, entry) != true) {
    ReachEntry(store, body, entry, known, learned->marks);
  }
  if (closed > 0) {
    learned->entry = entry;
    learned->entry_start = store.Tell();
  }
}

void CopyAll(TextReader& in, TextWriter& out) {
  std::string line;
  while (!in.AtEnd()) {
    in.ReadLine(kSignatureLineLimit, &line);
    out.WriteLine(line);
  }
}

}  // namespace

std::optional<PassFailure> RunSignaturePass(FileSystem& files, TextReader& store,
                                            const std::string& target, const PassSettings& settings,
                                            const ClockReading& clock, PendingResult& result,
                                            std::optional<BodyMemo>* memo, EntryIndex* index) {
  const std::optional<FileIdentity> identity = store.Identity();
  std::optional<BodyMemo> known;
  if (memo && *memo && identity && (*memo)->store == *identity) known = **memo;
  if (memo) memo->reset();
  // Each output is written beside the file it replaces and takes that file's place only
  // once the whole pass succeeded: after any failure every file is as it was.
  // Dropped without a Commit, an output leaves its file as it was.
  Output first(files, settings.rev ? settings.temporary : target,
               settings.rev ? Placement::kBesideName : Placement::kBesideTargetOrInPlace, result);
  if (auto failure = ExamineResult(result)) return failure;
  if (!CopyHeaderBlocks(store, first.lines)) {
    // A read that failed ended the text: the failure is what to report.
    return ExamineResult(result).value_or(PassFailure{PassFailure::Kind::kNoBody});
  }
  std::optional<Output> second;
  if (settings.rev) {
    Close(first, result);
    second.emplace(files, target, Placement::kBesideTargetOrInPlace, result);
    if (auto failure = ExamineResult(result)) return failure;
  }
  Output& out = settings.rev ? *second : first;
  BodyMemo learned;
  if (known && known->body != store.Tell()) known.reset();
  if (!settings.header_only) {
    GoToChosenEntry(store, settings.sigs, settings.entry, clock, known ? &*known : nullptr, index,
                    &learned);
    CopyUntilSeparator(store, out.lines);
    if (learned.entry > 0) learned.after_entry = store.Tell();
  }
  store.Close();
  if (memo && identity) {
    learned.store = *identity;
    *memo = learned;
  }
  if (settings.rev) {
    // The header waits in the new Plumo.tmp, which is not in its place yet.
    int code = 0;
    TextReader header(files.OpenForReading(first.file->written_path(), &code), &result);
    result.Record(code);
    header.ReadAsWritten(store.line_ends());
    out.lines.set_line_ends(store.line_ends());
    CopyAll(header, out.lines);
  }
  Close(out, result);
  if (auto failure = ExamineResult(result)) return failure;
  if (settings.rev) {
    if (auto failure = FailureOfResult(first.file->Commit())) return failure;
  }
  return FailureOfResult(out.file->Commit());
}

}  // namespace plumo
