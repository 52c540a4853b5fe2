#ifndef PLUMO_EDITS_FORTUNE_FORMAT_H_
#define PLUMO_EDITS_FORTUNE_FORMAT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edits/entry_edit.h"
#include "edits/text_bytes.h"
#include "platform/file_system.h"
#include "store/store_map.h"
#include "store/text_reader.h"
#include "store/text_writer.h"

namespace plumo {

// Fortune files, as fortune(6) and strfile(1) read them: entries separated by lines
// holding only "%".
inline constexpr std::string_view kFortuneSeparator = "%";

// Entries of one fortune file that were not imported, and warnings about those that were.
struct ImportReport {
  int64_t added = 0;
  int64_t skipped = 0;
  int64_t overstrike_runs = 0;          // dropped from the lines, which keep their letters
  std::vector<std::string> notes;       // one line each: "file:line: what"
  std::vector<TextEncoding> encodings;  // of each file read, in turn
  std::optional<NoText> no_text;        // why the file read last is no text, which ends it
};

// Reads the fortune file `name` from `file` and passes every acceptable entry to
// `sink`, without the overstrike that fortune files underline and embolden with. Entries that
// cannot become store entries are skipped and noted; a file that is no text ends at the
// first sign of it, with report->no_text set. Returns 0, or the code of a read that failed.
int ReadFortuneEntries(File* file, const std::string& name, const EntrySink& sink,
                       ImportReport* report);

// Counts the entries ReadFortuneEntries would pass on from `file`, by the same rules, but
// keeps no line and notes nothing. A file that is no text ends at the first sign of it,
// with *no_text set. Returns 0, or the code of a read that failed.
int CountFortuneEntries(File* file, int64_t* count, std::optional<NoText>* no_text);

struct ExportReport {
  int64_t ambiguous = 0;  // entries with a line that fortune would take for a separator
  int64_t cut_line = 0;   // the store's line at which export stopped; 0 when it did not
};

// Writes every closed entry of the store to `out` in fortune format, with LF line ends.
// A line longer than kExportLineLimit characters is never cut: export stops before it.
inline constexpr size_t kExportLineLimit = 1 << 16;
ExportReport ExportFortunes(TextReader& store, const StoreMap& map, TextWriter& out);

}  // namespace plumo

#endif  // PLUMO_EDITS_FORTUNE_FORMAT_H_
