#ifndef PLUMO_SIGNATURE_ENTRY_CATALOG_H_
#define PLUMO_SIGNATURE_ENTRY_CATALOG_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "signature/entry_filter.h"
#include "store/filter_words.h"
#include "store/text_reader.h"

namespace plumo {

// What a filtered draw needs to know of each entry a run could draw besides its key:
// 16 bytes, so that a catalog of a large store stays small.
struct CatalogEntry {
  uint64_t start = 0;  // the first byte of its first line, for Seek
  // The lines a pass copies of it, up to kManyLines: an entry of more ends at the
  // separator that closes it, or with the text.
  uint32_t lines = 0;
  uint32_t tags = 0;  // 0 for none, else 1 + its place in EntryCatalog::tag_lists
};
inline constexpr uint32_t kManyLines = UINT32_MAX;

// The drawable entries of a store, read in one pass, with what lines<=N needs of its
// header. Element i of `keys` and `entries` is entry i + 1; they are the entries
// DrawableEntryKeys gives keys for. When the body closes no entry, the one entry is entry 1, up to
// the end
// (`closed` false), and carries no tags.
struct EntryCatalog {
  HeaderLines header;
  uint64_t body = 0;  // the first byte after the "[Body]" line
  bool closed = true;
  std::vector<uint64_t> keys;         // as DrawableEntryKeys gives them, element i entry i + 1's
  std::vector<CatalogEntry> entries;  // as many
  // The tags of the entries that have any, from their closing separators, without
  // their '#'.
  std::vector<std::vector<std::string>> tag_lists;

  const std::vector<std::string>& TagsOf(const CatalogEntry& entry) const;
};

// Reads the catalog of the store that `store` stands at the first line of, as a pass
// with `sigs` would draw; `store` is closed here. nullopt when the store has no [Body].
// A failed read ends the text and is pending in the reader's result, which the caller
// examines before trusting the catalog.
std::optional<EntryCatalog> ReadEntryCatalog(TextReader& store, int32_t sigs);

// Which entries a draw under a filter takes (indexes into the catalog's entries), and
// what was given up to find any. When no entry passes `filter`, its required tags and
// line limit are dropped (`relaxed`, with `dropped` saying which), but never its
// exclusions; when still none passes, `passing` is empty and only the header is left.
struct FilteredEntries {
  std::vector<size_t> passing;
  bool relaxed = false;
  EntryFilter dropped;
};
FilteredEntries FilterEntries(const EntryCatalog& catalog, const EntryFilter& filter, bool rev);

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_ENTRY_CATALOG_H_
