#ifndef PLUMO_EDITS_ENTRY_PAGE_H_
#define PLUMO_EDITS_ENTRY_PAGE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edits/messages.h"
#include "platform/file_system.h"

namespace plumo {

struct ListedEntry {
  int64_t number = 0;
  std::vector<std::string> lines;
  bool never_drawn = false;       // beyond the entries plumo draws from, as Sigs stands
  bool cut = false;               // a line longer than plumo keeps of it
  std::vector<std::string> tags;  // as its closing separator carries them
};

// A window on a store's entries: those that match a search, `count` of them from the
// `first`-th match (from 0), and how many match in all.
struct EntryPage {
  int64_t matches = 0;
  int64_t entries = 0;  // closed entries in the store
  int32_t sigs = 0;
  std::vector<ListedEntry> listed;
};

// Reads one window; an empty `search` matches every entry, any other an entry with a
// line holding it, ASCII letters of either case alike; a `tag` (without its '#') keeps
// only the entries that carry it. Only the entries in the window are kept, so a store
// of any size is read in the memory of one window.
std::optional<EditFailure> ReadEntryPage(FileSystem& files, const std::string& path, int64_t first,
                                         int64_t count, std::string_view search,
                                         std::string_view tag, EntryPage* page);

// For each of the store's line numbers `lines`, the closed entry that holds it (its
// lines or its closing separator), 0 for a line in none, in one reading of the store.
std::optional<EditFailure> EntriesOfLines(FileSystem& files, const std::string& path,
                                          const std::vector<int64_t>& lines,
                                          std::vector<int64_t>* entries);

}  // namespace plumo

#endif  // PLUMO_EDITS_ENTRY_PAGE_H_
