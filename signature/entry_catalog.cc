#include "signature/entry_catalog.h"

#include <algorithm>

#include "signature/drawn_entries.h"
#include "signature/entry_keys.h"
#include "store/entry_tags.h"
#include "store/line_rules.h"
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

// Room for the entries made once, from how far into the store the first ones reached,
// instead of by doubling: each doubling touches new pages and copies the old ones.
class EntryReserve {
 public:
  explicit EntryReserve(TextReader& store) : from_(store.Tell()) {
    const std::optional<FileIdentity> identity = store.Identity();
    if (identity) size_ = identity->size;
  }
  void Passed(TextReader& store, EntryCatalog& catalog) {
    if (catalog.entries.size() != kSample) return;
    const uint64_t read = store.Tell() - from_;
    if (read == 0 || size_ <= store.Tell()) return;
    // A tenth more than the entries so far promise, so that a store of even entries
    // needs no second reservation.
    const uint64_t expected = (size_ - from_) / read * kSample * 11 / 10;
    const auto entries = static_cast<size_t>(std::min<uint64_t>(expected, kLargest));
    catalog.keys.reserve(entries);
    catalog.entries.reserve(entries);
  }

 private:
  static constexpr size_t kSample = 1024;
  // The most a guess reserves (96 MiB): a store whose first entries are short and the rest
  // long is not held to a guess that large.
  static constexpr uint64_t kLargest = uint64_t{1} << 22;
  uint64_t from_ = 0;
  uint64_t size_ = 0;
};

}  // namespace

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
  std::string spill;
  while (!store.AtEnd()) {
    const std::string_view line = store.NextLine(kSignatureLineLimit, &spill);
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
        reserve.Passed(store, catalog);
      }
      open = true;
      entry = CatalogEntry();
      entry.start = store.Tell();
      key = EntryKey();
      continue;
    }
    if (open) {
      key.AddLine(line);
      if (entry.lines < kManyLines) ++entry.lines;
    }
  }
  store.Close();
  if (catalog.entries.empty()) {
    // Entry 1, up to the end; an empty body gives an empty entry.
    catalog.closed = false;
    if (!open) entry.start = catalog.body;  // no separator at all: nothing to copy
    catalog.keys.push_back(open ? key.value() : 0);
    catalog.entries.push_back(entry);
    return catalog;
  }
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
  if (relaxed == filter) return result;
  result.relaxed = true;
  result.dropped = DroppedByRelaxing(filter);
  result.passing = Passing(catalog, relaxed, rev);
  return result;
}

}  // namespace plumo
