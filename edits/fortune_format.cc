#include "edits/fortune_format.h"

#include "edits/entry_text.h"
#include "edits/input_lines.h"
#include "edits/messages.h"
#include "edits/overstrike.h"
#include "edits/plain_entry_scan.h"
#include "store/line_rules.h"

namespace plumo {

namespace {

// Longer entries are no signatures; they are skipped without being held in memory.
constexpr size_t kLargestEntry = 1 << 20;

// Whether `line`, with its overstrike dropped, keeps its entry out of the store, as
// JudgeLines judges it. A line that holds no control byte holds no 0x1A.
bool RefusesItsEntry(std::string_view line, bool may_hold_controls) {
  return IsSeparator(line) || (may_hold_controls && line.find('\x1A') != std::string::npos) ||
         line.size() > kLongestInputLine;
}

// Passes on the entry that starts the unread bytes of `input` as they are, where they
// show it whole and it holds only lines that need neither a look nor a change: none that
// starts with ';' or is longer than a signature's line, each ending in the sink's line end.
bool PassPlainEntry(InputLines& input, const EntrySink& sink, ImportReport* report) {
  if (!sink.text || input.unread_may_hold_controls()) return false;
  const std::string_view unread = input.Unread();
  PlainEntry entry;
  int64_t lines = 0;
  if (!ScanPlainEntry(unread, &entry) || !entry.has_lines || entry.refused ||
      !LinesEndWith(unread.substr(0, entry.lines_end), sink.line_end, kSignatureLineLimit,
                    &lines)) {
    return false;
  }
  sink.text(unread.substr(0, entry.lines_end));
  input.Skip(entry.through, lines + 1);
  ++report->added;
  return true;
}

}  // namespace

int CountFortuneEntries(File* file, int64_t* count, std::optional<NoText>* no_text) {
  InputLines input(file);
  *count = 0;
  std::string dropped;  // a line with its overstrike dropped
  size_t bytes = 0;
  bool any_line = false;
  bool refused = false;
  auto finish = [&] {
    if (any_line && !refused) ++*count;
    bytes = 0;
    any_line = refused = false;
  };
  bool at_entry = false;  // the next line starts an entry
  std::string_view line;
  for (;;) {
    PlainEntry plain;
    if (at_entry && !input.unread_may_hold_controls() && ScanPlainEntry(input.Unread(), &plain)) {
      input.Skip(plain.through, 0);
      if (plain.has_lines && !plain.refused) ++*count;
      continue;
    }
    if (!input.NextView(&line) || input.no_text()) break;
    at_entry = line == kFortuneSeparator;
    if (at_entry) {
      finish();
      continue;
    }
    const bool controls = input.line_may_hold_controls();
    if (controls) {
      dropped.assign(line);
      DropOverstrike(&dropped);
      line = dropped;
    }
    any_line = true;
    bytes += line.size();
    refused = refused || bytes > kLargestEntry || RefusesItsEntry(line, controls);
  }
  if (input.no_text()) {
    *no_text = input.no_text();
    return input.failure();
  }
  finish();
  return input.failure();
}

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
      sink.lines(lines);
      ++report->added;
    }
    used = 0;
    bytes = 0;
    too_large = false;
    controls = false;
    first = next_first;
  };
  std::string_view view;
  bool open = false;      // lines came since the last separator, or none came at all
  bool at_entry = false;  // the next line starts an entry
  for (;;) {
    if (at_entry && PassPlainEntry(input, sink, report)) {
      first = input.number() + 1;
      continue;
    }
    if (!input.NextView(&view) || input.no_text()) break;
    at_entry = view == kFortuneSeparator;
    if (at_entry) {
      finish(input.number() + 1);
      open = false;
      continue;
    }
    open = true;
    if (used == lines.size()) lines.emplace_back();
    std::string& line = lines[used];
    line.assign(view);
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
    if (!too_large) ++used;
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
