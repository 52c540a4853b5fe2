/*
 * Reads a store in one pass into parallel lists of keys and entries, then picks from those lists
 * by filter. A separator line both closes the entry above it, which gets the tags on that line,
 * and opens the next. The header is read first and leaves its line counts in the catalog, so
 * FilterEntries can weigh the entries for line limits without reading the store again.
 */
#include "signature/entry_catalog.h"

#include <algorithm>

#include "signature/drawn_entries.h"
#include "signature/entry_keys.h"
#include "signature/entry_reserve.h"
#include "store/entry_tags.h"
#include "store/line_rules.h"
#include "store/line_walk.h"
#include "store/section_scan.h"

namespace plumo {

namespace {

std::vector<size_t> Passing(const EntryCatalog& catalog, const EntryFilter& filter, bool rev) {
  std::vector<size_t> passing;
  passing.reserve(catalog.entries.size());
  if (filter.empty()) {
    for (size_t i = 0; i < catalog.entries.size(); ++i) passing.push_back(i);
    return passing;
  }
  for (size_t i = 0; i < catalog.entries.size(); ++i) {
    const CatalogEntry& entry = catalog.entries[i];
    if (PassesFilter(filter, catalog.TagsOf(entry),
                     CountedLines(catalog.header, entry.lines, rev))) {
      passing.push_back(i);
    }
  }
  return passing;
}

}  // namespace

// The stored place counts from one: tags == 1 reads tag_lists[0]. The result refers into this
// catalog or to a static empty list, so it must not be kept longer than the catalog.
const std::vector<std::string>& EntryCatalog::TagsOf(const CatalogEntry& entry) const {
  static const std::vector<std::string> kNone;
  return entry.tags == 0 ? kNone : tag_lists[entry.tags - 1];
}

std::optional<EntryCatalog> ReadEntryCatalog(TextReader& store, int32_t sigs) {
  EntryCatalog catalog;
  SectionScanEvents events;
  events.header_line = [&](const std::string& line) { catalog.header.Add(line); };
  if (!ScanToBody(store, events)) {
    store.Close();
    return std::nullopt;
  }
  catalog.body = store.Tell();
  EntryReserve reserve(store);
  bool open = false;  // none before the first separator
  CatalogEntry entry;
  EntryKey key;
  WalkLines(store, kSignatureLineLimit, [&](std::string_view line, uint64_t next) {
    if (IsSeparator(line)) {
      if (open) {
        // A tag starts with '#': most separators have none, and are not parsed.
        if (line.find('#') != std::string_view::npos) {
          std::optional<std::vector<std::string>> tags = TagsOfLine(line);
          if (tags && !tags->empty()) {
            catalog.tag_lists.push_back(std::move(*tags));
            entry.tags = static_cast<uint32_t>(catalog.tag_lists.size());
          }
        }
        catalog.keys.push_back(key.value());
        catalog.entries.push_back(entry);
        if (const size_t room = reserve.Expected(next, catalog.entries.size())) {
          catalog.keys.reserve(room);
          catalog.entries.reserve(room);
        }
      }
      open = true;
      entry = CatalogEntry();
      entry.start = next;
      key = EntryKey();
      return;
    }
    // Text above the first separator belongs to no entry and is skipped.
    if (open) {
      key.AddLine(line);
      // Stops at kManyLines, since wrapping round to 0 would let a huge entry pass a line limit.
      if (entry.lines < kManyLines) ++entry.lines;
    }
  });
  store.Close();
  if (catalog.entries.empty()) {
    // Entry 1, up to the end; an empty body gives an empty entry.
    catalog.closed = false;
    if (!open) entry.start = catalog.body;  // no separator at all: nothing to copy
    catalog.keys.push_back(open ? key.value() : 0);
    catalog.entries.push_back(entry);
    return catalog;
  }
  // With three closed entries, sigs 2 keeps two, 0 keeps one, and 5 or -1 keeps all three.
  // tag_lists is not cut: the places held by the kept entries stay right.
  const auto drawn =
      static_cast<size_t>(DrawnEntries(sigs, static_cast<int64_t>(catalog.entries.size())));
  catalog.keys.resize(drawn);
  catalog.entries.resize(drawn);
  return catalog;
}

FilteredEntries FilterEntries(const EntryCatalog& catalog, const EntryFilter& filter, bool rev) {
  FilteredEntries result;
  result.passing = Passing(catalog, filter, rev);
  if (!result.passing.empty() || catalog.entries.empty()) return result;
  const EntryFilter relaxed = Relaxed(filter);
  // Nothing but exclusions was asked for, so a second pass would find the same empty list.
  if (relaxed == filter) return result;
  result.relaxed = true;
  result.dropped = DroppedByRelaxing(filter);
  result.passing = Passing(catalog, relaxed, rev);
  return result;
}

}  // namespace plumo
