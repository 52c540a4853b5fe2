#include "edits/fortune_format.h"

#include "edits/entry_text.h"
#include "edits/input_lines.h"
#include "edits/messages.h"
#include "edits/overstrike.h"

namespace plumo {

namespace {

// Longer entries are no signatures; they are skipped without being held in memory.
constexpr size_t kLargestEntry = 1 << 20;

}  // namespace

int ReadFortuneEntries(File* file, const std::string& name, const EntrySink& sink,
                       ImportReport* report) {
  InputLines input(file);
  // The entry read so far is lines[0, used); the lines behind keep their buffers for
  // the next entry, so that a line costs no allocation.
  EntryLines lines;
  size_t used = 0;
  size_t bytes = 0;
  bool too_large = false;
  bool controls = false;  // a line of the entry may hold a control byte
  int64_t first = 1;
  auto finish = [&](int64_t next_first) {
    lines.resize(used);
    TextVerdict verdict = JudgeLines(lines, first, TextKind::kEntry, controls);
    if (too_large) verdict.refusal = message::EntryTooLarge(kLargestEntry);
    if (verdict.refusal) {
      ++report->skipped;
      report->notes.push_back(message::Skipped(name, first, *verdict.refusal));
    } else {
      for (const std::string& warning : verdict.warnings) {
        report->notes.push_back(message::AtFile(name, warning));
      }
      sink(lines);
      ++report->added;
    }
    used = 0;
    bytes = 0;
    too_large = false;
    controls = false;
    first = next_first;
  };
  std::string line;
  bool open = false;  // lines came since the last separator, or none came at all
  while (input.Next(&line)) {
    if (input.no_text()) break;
    if (line == kFortuneSeparator) {
      finish(input.number() + 1);
      open = false;
      continue;
    }
    open = true;
    // Backspaces would show as boxes and count toward plumo's line limit.
    if (input.line_may_hold_controls()) {
      controls = true;
      report->overstrike_runs += DropOverstrike(&line);
    }
    bytes += line.size();
    if (bytes > kLargestEntry) {
      too_large = true;
      lines.clear();
      used = 0;
    }
    if (!too_large) {
      if (used == lines.size()) lines.emplace_back();
      lines[used++].swap(line);
    }
  }
  report->encodings.push_back(input.encoding());
  if (input.no_text()) {
    report->no_text = input.no_text();
    return input.failure();
  }
  // A file that ends with its separator line has no entry after it.
  if (open) finish(input.number() + 1);
  return input.failure();
}

ExportReport ExportFortunes(TextReader& store, const StoreMap& map, TextWriter& out) {
  out.set_line_ends(LineEnds::kLf);
  ExportReport report;
  int64_t ambiguous_entry = 0;
  WalkStore(store, map, kExportLineLimit, [&](const StoreLine& line) {
    if (line.role == LineRole::kEntry) {
      if (!line.whole) {
        report.cut_line = line.number;
        return false;
      }
      out.WriteLine(line.text);
      if (line.text == kFortuneSeparator && ambiguous_entry != line.entry) {
        ambiguous_entry = line.entry;
        ++report.ambiguous;
      }
    } else if (line.role == LineRole::kSeparator && line.entry > 0) {
      out.WriteLine(kFortuneSeparator);
    }
    return true;
  });
  return report;
}

}  // namespace plumo
