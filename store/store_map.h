#ifndef PLUMO_STORE_STORE_MAP_H_
#define PLUMO_STORE_STORE_MAP_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "store/line_ends.h"
#include "store/text_reader.h"

namespace plumo {

// Where the parts of a store lie, as byte offsets, seen the way plumo reads it: the
// section scan before "[Body]", the first header block, and the separator lines after
// "[Body]" that close the entries. Entry i lies between the i-th and the (i+1)-th
// separator line after "[Body]".
struct StoreMap {
  LineEnds line_ends = LineEnds::kCrLf;

  bool has_header = false;               // a "[Header]" line before "[Body]"
  uint64_t header_line = 0;              // start of the first "[Header]" line
  uint64_t header_block = 0;             // start of its first block line
  std::optional<uint64_t> header_close;  // start of the separator that closes it
  uint64_t header_close_end = 0;         // just past that separator line

  bool has_body = false;
  uint64_t body_line = 0;      // start of the "[Body]" line
  uint64_t body_line_end = 0;  // just past it

  int64_t separators = 0;            // separator lines after "[Body]"
  uint64_t first_separator_end = 0;  // start of entry 1
  uint64_t last_separator_end = 0;   // just past the last separator line
  uint64_t text_end = 0;             // the end of the file, or where a 0x1A byte ends the text

  int64_t closed_entries() const { return separators > 0 ? separators - 1 : 0; }
  // Where lines go that become the new last closed entry: behind the last separator
  // line, or at the end of the text when the body has none yet.
  uint64_t append_point() const { return separators > 0 ? last_separator_end : text_end; }
  // Bytes after the last separator line, which no separator closes.
  bool has_unclosed_tail() const { return separators > 0 && text_end > last_separator_end; }
};

// Reads `store` from its first line to the end of its text.
StoreMap MapStore(TextReader& store);
// Reads `store` only as far as the start of entry 1: the sections, and the first
// separator line after "[Body]". Of the body it knows only whether that line is there
// (separators is 0 or 1) and where it ends, for a reader that walks the entries itself
// in the same pass.
StoreMap MapStoreHead(TextReader& store);

// Closed entry `number` (from 1): its lines lie in [begin, separator), its closing
// separator line in [separator, separator_end).
struct EntrySpan {
  uint64_t begin = 0;
  uint64_t separator = 0;
  uint64_t separator_end = 0;
};
std::optional<EntrySpan> FindEntry(TextReader& store, const StoreMap& map, int64_t number);

// What a line is to plumo.
enum class LineRole {
  kOther,          // before "[Body]", outside a header block
  kHeaderSection,  // a "[Header]" line before "[Body]"
  kHeader,         // a header block line
  kHeaderClose,    // the separator that closes a header block
  kBodySection,    // the "[Body]" line
  kBeforeEntries,  // between "[Body]" and the first separator line, never read
  kSeparator,      // a separator line after "[Body]"
  kEntry,          // a line of a closed entry
  kTail,           // a line after the last separator line, in no closed entry
  // A line after a separator line, in a walk without a map: an entry's when another
  // separator line follows, else the tail's.
  kAfterSeparator,
};

struct StoreLine {
  LineRole role = LineRole::kOther;
  int64_t number = 0;  // line number, from 1
  uint64_t start = 0;
  uint64_t end = 0;       // just past its line end
  std::string_view text;  // its first `limit` characters
  bool whole = false;     // fewer than `limit` characters: `text` is the whole line
  int64_t entry = 0;      // for entry lines and separators: the entry they belong to or close
  // Its text holds no LF, known for all the lines of a buffer at once; false when not
  // known.
  bool no_line_feed = false;

  // How many characters `text` holds (at most its size in bytes), counted when asked.
  size_t characters() const;
};

// Calls `visit` for every line of the text from its start, in order, until it returns
// false; `map` is the store's. An entry line belongs to entry `entry`; a separator line
// closes entry `entry` (0 for the first one after "[Body]"); tail lines carry the number
// their entry would have if it were closed. A line's text lasts until `visit` returns.
void WalkStore(TextReader& store, const StoreMap& map, size_t limit,
               const std::function<bool(const StoreLine&)>& visit);
// The same walk for a reader that reads the store once, without its map: the lines
// after a separator line are kAfterSeparator.
void WalkStoreUnmapped(TextReader& store, size_t limit,
                       const std::function<bool(const StoreLine&)>& visit);
// Walks the lines from `from` up to `end` or the end of the text: separator lines as
// such, the others as `role`. `from` is where a line after a separator line begins, with
// its number and entry, as WalkStoreUnmapped gives them (its text is not read); with
// kAfterSeparator the walk goes on as WalkStoreUnmapped's. The reader is left at the end
// of the last line visited.
void WalkAgainAs(LineRole role, TextReader& store, const StoreLine& from, uint64_t end,
                 size_t limit, const std::function<bool(const StoreLine&)>& visit);

}  // namespace plumo

#endif  // PLUMO_STORE_STORE_MAP_H_
