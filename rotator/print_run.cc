#include "rotator/print_run.h"

#include <vector>

#include "rotator/messages.h"
#include "rotator/signature_files.h"
#include "rotator/store_location.h"
#include "signature/entry_catalog.h"
#include "signature/saved_round.h"
#include "store/line_rules.h"
#include "store/rules_section.h"
#include "store/section_scan.h"

namespace plumo {

namespace {

// A store replaced between the catalog and the entry's read is read again, as it is then.
constexpr int kAttempts = 3;

// The lines of a signature, in the order they are written.
using Lines = std::vector<std::string>;

RunFailure BrokenRule(const RuleError& error, const StoreLocation& location) {
  RunFailure failure{RunFailure::Kind::kBrokenRule, static_cast<int>(error.line)};
  failure.rule_problem = error.problem;
  failure.word = error.word;
  failure.store_name = location.shown_name;
  return failure;
}

// The header block's lines, as a pass copies them; the store is left behind "[Body]".
std::optional<Lines> ReadHeader(TextReader& store) {
  Lines header;
  SectionScanEvents events;
  events.header_line = [&](const std::string& line) { header.push_back(line); };
  if (!ScanToBody(store, events)) return std::nullopt;
  return header;
}

// The lines of `chosen`, as a pass copies them. The store's line ends were decided at its
// first line: a bare LF that comes first in the entry is no line end in a CR LF store.
Lines ReadEntry(TextReader& store, LineEnds ends, const CatalogEntry& chosen) {
  Lines entry;
  store.ReadAsWritten(ends);
  store.Seek(chosen.start);
  std::string line;
  for (uint32_t i = 0; (i < chosen.lines || chosen.lines == kManyLines) && !store.AtEnd(); ++i) {
    store.ReadLine(kSignatureLineLimit, &line);
    if (chosen.lines == kManyLines && IsSeparator(line)) break;
    entry.push_back(line);
  }
  return entry;
}

std::string Joined(const Lines& first, const Lines& second, std::string_view line_end) {
  std::string text;
  for (const Lines* lines : {&first, &second}) {
    for (const std::string& line : *lines) text.append(line).append(line_end);
  }
  return text;
}

// One read of the store: its rule, its header, its catalog, then the entry drawn. Sets
// *replaced, and reads nothing more, when the store opened for the entry is another file.
std::optional<RunFailure> ReadSignature(Platform& platform, const StoreLocation& location,
                                        const StoreSetup& setup, const PrintRequest& request,
                                        PrintedSignature* printed, bool* replaced) {
  PendingResult result;
  TextReader store(OpenStoreFile(platform, setup.store_path, result), &result);
  if (auto failure = CheckStoreOpen(result)) return failure;
  const std::optional<FileIdentity> identity = store.Identity();
  const RuleChoice choice = ChooseRule(store, request.message);
  if (auto failure = CheckStoreOpen(result)) return failure;
  if (choice.error) return BrokenRule(*choice.error, location);
  printed->rule = choice.rule ? choice.rule->number : 0;
  if (!request.draw || (choice.rule && choice.rule->none)) return std::nullopt;
  const EntryFilter filter =
      choice.rule ? Narrowed(choice.rule->filter, request.filter) : request.filter;

  store.Seek(0);
  const std::optional<Lines> header = ReadHeader(store);
  if (auto failure = CheckStoreOpen(result)) return failure;
  if (!header) return RunFailure{RunFailure::Kind::kNoBody};
  store.Seek(0);
  const std::optional<EntryCatalog> catalog = ReadEntryCatalog(store, setup.settings.sigs);
  if (auto failure = CheckStoreOpen(result)) return failure;
  if (!catalog) return RunFailure{RunFailure::Kind::kNoBody};
  const LineEnds ends = store.line_ends();

  // Without a filter every entry passes, and no list as long as the store is made of them.
  const FilteredEntries filtered =
      filter.empty() ? FilteredEntries() : FilterEntries(*catalog, filter, setup.settings.rev);
  const PassingEntries passing =
      filter.empty() ? PassingEntries::All(catalog->entries.size()) : filtered.passing;
  Lines entry;
  if (!passing.empty()) {
    const size_t drawn =
        DrawInSavedRound(platform, setup.store_path, *catalog, passing, platform.TimeOfDay());
    store.Reopen(OpenStoreFile(platform, setup.store_path, result));
    if (auto failure = CheckStoreOpen(result)) return failure;
    if (identity && store.Identity() != identity) {
      *replaced = true;
      return std::nullopt;
    }
    const CatalogEntry& chosen = catalog->entries[drawn];
    entry = ReadEntry(store, ends, chosen);
    store.Close();
    if (auto failure = CheckStoreOpen(result)) return failure;
  }
  // A catalog holds at least one entry: with no filter there is nothing to note.
  if (!filter.empty()) {
    for (const std::string& note : FilterNotes(filter, filtered)) {
      platform.WriteStandardError(note + "\n");
    }
  }
  const std::string_view line_end = platform.LineEnd();
  printed->text =
      setup.settings.rev ? Joined(entry, *header, line_end) : Joined(*header, entry, line_end);
  return std::nullopt;
}

std::optional<RunFailure> WriteOut(Platform& platform, const std::string& text) {
  std::unique_ptr<File> out = platform.StandardOutput();
  int code = out->Write(text);
  const int closed = out->Close();
  if (code == 0) code = closed;
  if (code != 0) return RunFailure{RunFailure::Kind::kIoError, code};
  return std::nullopt;
}

}  // namespace

std::optional<RunFailure> BuildSignature(Platform& platform, const PrintRequest& request,
                                         PrintedSignature* printed) {
  const std::optional<StoreLocation> location = LocateStore(platform, request.store);
  if (!location) return RunFailure{RunFailure::Kind::kStoreMissing, 0, "."};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    StoreSetup setup;
    if (auto failure = ReadStoreSettings(platform, *location, &setup)) return failure;
    bool replaced = false;
    *printed = PrintedSignature();
    auto failure = ReadSignature(platform, *location, setup, request, printed, &replaced);
    if (failure || !replaced) return failure;
  }
  return RunFailure{RunFailure::Kind::kStoreChanging};
}

int RunPrint(Platform& platform, const PrintRequest& request) {
  PrintedSignature printed;
  std::optional<RunFailure> failure = BuildSignature(platform, request, &printed);
  if (!failure && printed.text) failure = WriteOut(platform, *printed.text);
  if (!failure) return 0;
  platform.WriteStandardError(StandardErrorText(*failure));
  return 1;
}

}  // namespace plumo
