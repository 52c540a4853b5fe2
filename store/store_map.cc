/*
 * Finds where the parts of a store lie and walks its lines, giving each a role. Mapping runs
 * ScanToBody and then skips from separator to separator; the offsets it notes let FindEntry seek
 * straight to the body. The walks classify lines themselves, and the map's separator count decides
 * whether a line after a separator is in a closed entry or in the tail. They share the reader's
 * position, so the public functions that read seek to their start first.
 */
#include "store/store_map.h"

#include <string>

#include "store/line_rules.h"
#include "store/line_walk.h"
#include "store/section_scan.h"
#include "store/utf8.h"

namespace plumo {

namespace {

// Notes where the first header block and the "[Body]" line lie.
void MapSections(TextReader& store, StoreMap& map) {
  bool in_first_block = false;
  SectionScanEvents events;
  events.header_section = [&](uint64_t start) {
    // True just for the first "[Header]" line, while has_header is still unset; a later block
    // turns it false, so its separator cannot overwrite header_close.
    in_first_block = !map.has_header;
    if (!in_first_block) return;
    map.has_header = true;
    map.header_line = start;
    map.header_block = store.Tell();
  };
  events.header_close = [&](uint64_t start) {
    if (!in_first_block) return;
    map.header_close = start;
    map.header_close_end = store.Tell();
    in_first_block = false;
  };
  if (std::optional<uint64_t> body = ScanToBody(store, events)) {
    map.has_body = true;
    map.body_line = *body;
    map.body_line_end = store.Tell();
  }
}

}  // namespace

StoreMap MapStore(TextReader& store) {
  StoreMap map;
  store.Seek(0);
  MapSections(store, map);
  if (map.has_body) {
    // One pass over the body: past the first separator, then past all the others,
    // noting where the last one begins so as to pass it again alone.
    if (store.SkipPastLinesBeginningWith(kSeparator, 1) == 1) {
      map.first_separator_end = store.Tell();
      uint64_t last = 0;
      // The 1 is the separator already passed. This skip runs on to the end of the text, so
      // text_end is read right after it, before the seek back to `last`.
      map.separators = 1 + store.SkipPastLinesBeginningWith(kSeparator, INT64_MAX, &last);
      map.text_end = store.Tell();
      map.last_separator_end = map.first_separator_end;
      if (map.separators > 1) {
        store.Seek(last);
        store.SkipPastLinesBeginningWith(kSeparator, 1);
        map.last_separator_end = store.Tell();
      }
    } else {
      map.text_end = store.Tell();
    }
  } else {
    map.text_end = store.Tell();
  }
  map.line_ends = store.line_ends();
  return map;
}

// Leaves text_end and last_separator_end at 0, so append_point() and has_unclosed_tail() say
// nothing of the store on such a map. When a separator is found, the reader is left at the start
// of entry 1.
StoreMap MapStoreHead(TextReader& store) {
  StoreMap map;
  store.Seek(0);
  MapSections(store, map);
  if (map.has_body && store.SkipPastLinesBeginningWith(kSeparator, 1) == 1) {
    map.separators = 1;
    map.first_separator_end = store.Tell();
  }
  map.line_ends = store.line_ends();
  return map;
}

std::optional<EntrySpan> FindEntry(TextReader& store, const StoreMap& map, int64_t number) {
  // A map with 3 separators has 2 closed entries, so 3 is refused: its lines would have no
  // separator to close them.
  if (number < 1 || number > map.closed_entries()) return std::nullopt;
  store.Seek(map.body_line_end);
  store.SkipPastLinesBeginningWith(kSeparator, number);
  EntrySpan span;
  span.begin = store.Tell();
  std::string line;
  while (!store.AtEnd()) {
    const uint64_t at = store.Tell();
    // One character is enough to tell a separator line, and the reader still moves past the whole
    // line, which gives separator_end.
    store.ReadLine(1, &line);
    if (IsSeparator(line)) {
      span.separator = at;
      span.separator_end = store.Tell();
      return span;
    }
  }
  return std::nullopt;  // the store changed under the map
}

size_t StoreLine::characters() const {
  size_t count = 0;
  PrefixLength(text, SIZE_MAX, &count);
  return count;
}

namespace {

// Reads the line where `store` stands into *current, after the one it held.
void ReadStoreLine(TextReader& store, size_t limit, std::string* spill, StoreLine* current) {
  current->start = store.Tell();
  current->text = store.NextLine(limit, spill);
  current->end = store.Tell();
  ++current->number;
  // Fewer bytes than the limit are fewer characters too.
  current->whole = current->text.size() < limit || current->characters() < limit;
  current->entry = 0;
}

// The next line of `lines` into *current, after the one it held, as ReadStoreLine reads it.
bool NextStoreLine(SplitLines& lines, size_t limit, StoreLine* current) {
  // The previous line's end is the next one's start, so the caller must set `end` before the first
  // call, as Walk does.
  current->start = current->end;
  if (!lines.Next(&current->text, &current->end)) return false;
  ++current->number;
  current->whole = current->text.size() < limit || current->characters() < limit;
  current->entry = 0;
  current->no_line_feed = lines.no_line_feed();
  return true;
}

// `mapped_separators` is the map's count, or nullopt for a walk without one.
void Walk(TextReader& store, std::optional<int64_t> mapped_separators, size_t limit,
          const std::function<bool(const StoreLine&)>& visit) {
  enum class Phase { kScan, kHeaderBlock, kBody } phase = Phase::kScan;
  int64_t separators = 0;
  StoreLine current;
  store.Seek(0);
  current.end = store.Tell();
  SplitLines lines(store, limit, /*judge_line_feeds=*/true);
  while (NextStoreLine(lines, limit, &current)) {
    const std::string_view text = current.text;
    switch (phase) {
      case Phase::kScan:
        if (BeginsWith(text, kHeaderLine)) {
          current.role = LineRole::kHeaderSection;
          phase = Phase::kHeaderBlock;
        } else if (BeginsWith(text, kBodyLine)) {
          current.role = LineRole::kBodySection;
          phase = Phase::kBody;
        } else {
          current.role = LineRole::kOther;
        }
        break;
      case Phase::kHeaderBlock:
        current.role = IsSeparator(text) ? LineRole::kHeaderClose : LineRole::kHeader;
        // Back to kScan, where a further "[Header]" line may open another block; the map notes the
        // first alone, but the walk gives roles to later ones too.
        if (IsSeparator(text)) phase = Phase::kScan;
        break;
      case Phase::kBody:
        // Taken before the count goes up, so a separator carries the entry it closes: the first
        // gets 0, the second 1.
        current.entry = separators;
        if (IsSeparator(text)) {
          current.role = LineRole::kSeparator;
          ++separators;
        } else if (separators == 0) {
          current.role = LineRole::kBeforeEntries;
        } else if (!mapped_separators) {
          current.role = LineRole::kAfterSeparator;
        } else {
          // With 3 mapped separators, lines after the second are in entry 2 (2 < 3), and lines
          // after the third are tail.
          current.role = separators < *mapped_separators ? LineRole::kEntry : LineRole::kTail;
        }
        break;
    }
    if (!visit(current)) return lines.Stop(current.end);
  }
}

}  // namespace

void WalkStore(TextReader& store, const StoreMap& map, size_t limit,
               const std::function<bool(const StoreLine&)>& visit) {
  Walk(store, map.separators, limit, visit);
}

void WalkStoreUnmapped(TextReader& store, size_t limit,
                       const std::function<bool(const StoreLine&)>& visit) {
  Walk(store, std::nullopt, limit, visit);
}

void WalkAgainAs(LineRole role, TextReader& store, const StoreLine& from, uint64_t end,
                 size_t limit, const std::function<bool(const StoreLine&)>& visit) {
  int64_t separators = from.entry;
  std::string line;
  StoreLine current = from;
  // ReadStoreLine adds one before the first visit, so the first line keeps the number it has in
  // `from`.
  --current.number;
  store.Seek(from.start);
  while (store.Tell() < end && !store.AtEnd()) {
    ReadStoreLine(store, limit, &line, &current);
    // Set after the read, which clears it to 0.
    current.entry = separators;
    if (IsSeparator(current.text)) {
      current.role = LineRole::kSeparator;
      ++separators;
    } else {
      current.role = role;
    }
    if (!visit(current)) return;
  }
}

}  // namespace plumo
