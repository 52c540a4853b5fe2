#include "edits/entry_page.h"

#include <algorithm>

#include "edits/input_lines.h"
#include "edits/line_search.h"
#include "edits/opened_store.h"
#include "signature/drawn_entries.h"
#include "store/entry_tags.h"
#include "store/files_settings.h"
#include "store/line_rules.h"
#include "store/store_map.h"
#include "store/utf8.h"

namespace plumo {

namespace {

// Entry `number` to list, with the first `kept` of `lines`.
ListedEntry Listed(int64_t number, std::vector<std::string>* lines, size_t kept,
                   std::vector<std::string> tags) {
  ListedEntry entry;
  entry.number = number;
  entry.lines.assign(std::make_move_iterator(lines->begin()),
                     std::make_move_iterator(lines->begin() + kept));
  entry.tags = std::move(tags);
  for (const std::string& text : entry.lines) {
    size_t characters = 0;
    PrefixLength(text, SIZE_MAX, &characters);
    if (characters > kSignatureLineLimit) entry.cut = true;
  }
  return entry;
}

}  // namespace

std::optional<EditFailure> ReadEntryPage(FileSystem& files, const std::string& path, int64_t first,
                                         int64_t count, std::string_view search,
                                         std::string_view tag, EntryPage* page) {
  // Without a search or a tag the store's map knows how many match: the window is enough.
  const bool counted_by_map = search.empty() && tag.empty();
  OpenedStore store;
  if (counted_by_map) {
    if (auto failure = OpenStore(files, path, &store)) return failure;
    if (auto failure = RequireBody(store)) return failure;
  } else {
    // A search reads every line anyway and counts the entries on its way, so the store is
    // not mapped first. With no last separator known, the lines behind it pass as an
    // entry's, but no separator closes them, so none of them is listed or counted.
    if (auto failure = OpenUnmappedStore(files, path, &store)) return failure;
    store.map.separators = INT64_MAX;
  }
  const LineSearch search_lines(search);
  // The lines of the entry being read, in strings used again for each entry, so that the
  // entries passed over cost no allocation.
  std::vector<std::string> lines;
  size_t kept = 0;
  bool matched = search.empty();
  int64_t matches = 0;
  int64_t closed = 0;
  bool has_body = false;
  WalkStore(*store.reader, store.map, kLongestInputLine + 1, [&](const StoreLine& line) {
    has_body = has_body || line.role == LineRole::kBodySection;
    const bool in_window = matches >= first && matches < first + count;
    if (line.role == LineRole::kEntry) {
      if (!matched && search_lines.Holds(line.text)) matched = true;
      if (in_window) {
        if (kept == lines.size()) lines.emplace_back();
        lines[kept++].assign(line.text);
      }
      return true;
    }
    if (line.role != LineRole::kSeparator || line.entry == 0) return line.role != LineRole::kTail;
    std::vector<std::string> tags;
    // The tags are read only where they decide or are shown, and a separator without a
    // '#' carries none.
    if (matched && (in_window || !tag.empty()) && line.text.find('#') != std::string_view::npos) {
      tags = TagsOfLine(line.text).value_or(std::vector<std::string>());
    }
    if (matched && !tag.empty() &&
        std::none_of(tags.begin(), tags.end(),
                     [tag](const std::string& t) { return SameTag(t, tag); })) {
      matched = false;
    }
    closed = line.entry;
    if (matched) {
      if (in_window) page->listed.push_back(Listed(line.entry, &lines, kept, std::move(tags)));
      ++matches;
    }
    kept = 0;
    matched = search.empty();
    return !(counted_by_map && matches >= first + count);
  });
  if (int code = store.result.Examine()) return message::ReadFailed(path, code);
  if (counted_by_map) {
    closed = store.map.closed_entries();
    matches = closed;
  } else if (!has_body) {
    return message::NoBody(path);
  }
  page->matches = matches;
  page->entries = closed;
  page->sigs = ReadFilesSettings(files, path).sigs;
  const int64_t drawn = DrawnEntries(page->sigs, closed);
  for (ListedEntry& entry : page->listed) entry.never_drawn = entry.number > drawn;
  return std::nullopt;
}

std::optional<EditFailure> EntriesOfLines(FileSystem& files, const std::string& path,
                                          const std::vector<int64_t>& lines,
                                          std::vector<int64_t>* entries) {
  entries->assign(lines.size(), 0);
  if (lines.empty()) return std::nullopt;
  OpenedStore store;
  if (auto failure = OpenStore(files, path, &store)) return failure;
  const int64_t last = *std::max_element(lines.begin(), lines.end());
  WalkStore(*store.reader, store.map, kLongestInputLine + 1, [&](const StoreLine& line) {
    const bool in_entry =
        line.role == LineRole::kEntry || (line.role == LineRole::kSeparator && line.entry > 0);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (in_entry && lines[i] == line.number) (*entries)[i] = line.entry;
    }
    return line.number < last;
  });
  if (int code = store.result.Examine()) return message::ReadFailed(path, code);
  return std::nullopt;
}

}  // namespace plumo
