#include "signature/entry_catalog.h"

#include "signature/drawn_entries.h"
#include "signature/entry_keys.h"
#include "store/entry_tags.h"
#include "store/line_rules.h"
#include "store/section_scan.h"

namespace plumo {

namespace {

std::vector<size_t> Passing(const EntryCatalog& catalog, const EntryFilter& filter, bool rev) {
  std::vector<size_t> passing;
  for (size_t i = 0; i < catalog.entries.size(); ++i) {
    const CatalogEntry& entry = catalog.entries[i];
    if (PassesFilter(filter, entry.tags, CountedLines(catalog.header, entry.lines, rev))) {
      passing.push_back(i);
    }
  }
  return passing;
}

}  // namespace

std::optional<EntryCatalog> ReadEntryCatalog(TextReader& store, int32_t sigs) {
  EntryCatalog catalog;
  SectionScanEvents events;
  events.header_line = [&](const std::string& line) { catalog.header.Add(line); };
  if (!ScanToBody(store, events)) {
    store.Close();
    return std::nullopt;
  }
  catalog.body = store.Tell();
  std::optional<CatalogEntry> open;  // none before the first separator
  EntryKey key;
  std::string line;
  while (!store.AtEnd()) {
    store.ReadLine(kSignatureLineLimit, &line);
    if (IsSeparator(line)) {
      if (open) {
        open->key = key.value();
        open->tags = TagsOfLine(line).value_or(std::vector<std::string>{});
        catalog.entries.push_back(std::move(*open));
      }
      open.emplace();
      open->start = store.Tell();
      key = EntryKey();
      continue;
    }
    if (open) {
      key.AddLine(line);
      ++open->lines;
    }
  }
  store.Close();
  if (catalog.entries.empty()) {
    // Entry 1, up to the end; an empty body gives an empty entry.
    catalog.closed = false;
    CatalogEntry only;
    if (open) {
      only = std::move(*open);
      only.key = key.value();
    } else {
      only.start = catalog.body;  // no separator at all: nothing to copy
    }
    catalog.entries.push_back(std::move(only));
    return catalog;
  }
  catalog.entries.resize(
      static_cast<size_t>(DrawnEntries(sigs, static_cast<int64_t>(catalog.entries.size()))));
  return catalog;
}

FilteredEntries FilterEntries(const EntryCatalog& catalog, const EntryFilter& filter, bool rev) {
  FilteredEntries result;
  result.passing = Passing(catalog, filter, rev);
  if (!result.passing.empty() || catalog.entries.empty()) return result;
  const EntryFilter relaxed = Relaxed(filter);
  if (relaxed == filter) return result;
  result.relaxed = true;
  result.dropped = DroppedByRelaxing(filter);
  result.passing = Passing(catalog, relaxed, rev);
  return result;
}

}  // namespace plumo
