#include "edits/entry_page.h"

#include <algorithm>

#include "edits/input_lines.h"
#include "edits/line_search.h"
#include "edits/opened_store.h"
#include "signature/drawn_entries.h"
#include "store/entry_tags.h"
#include "store/files_settings.h"
#include "store/line_rules.h"
#include "store/section_scan.h"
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

// The entry whose opening separator line starts at `opening`, read again to be listed.
ListedEntry EntryAt(TextReader& reader, uint64_t opening, int64_t number) {
  reader.Seek(opening);
  std::string spill;
  reader.NextLine(1, &spill);
  std::vector<std::string> lines;
  std::vector<std::string> tags;
  while (!reader.AtEnd()) {
    const std::string_view text = reader.NextLine(kLongestInputLine + 1, &spill);
    if (IsSeparator(text)) {
      if (text.find('#') != std::string_view::npos) {
        tags = TagsOfLine(text).value_or(std::vector<std::string>());
      }
      break;
    }
    lines.emplace_back(text);
  }
  return Listed(number, &lines, lines.size(), std::move(tags));
}

// Whether a search can skip the lines that cannot hold it without reading each: a text
// with a line end or the end of the text in it is never in a line, and is left to the
// reading of every line.
bool SkipsLines(std::string_view search) {
  return !search.empty() && search.find_first_of("\r\n\x1a") == std::string_view::npos;
}

// A search without a tag, from the store's start: the reader skips to each line that
// may hold the text, and only that line is read and searched as a line; an entry to be
// listed is read again from its separator. Reads what ReadEntryPage's walk reads, and
// finds what it finds.
void SearchEntries(TextReader& reader, const LineSearch& search, int64_t first, int64_t count,
                   EntryPage* page, bool* has_body) {
  *has_body = ScanToBody(reader, SectionScanEvents()).has_value();
  uint64_t opening = 0;
  if (!*has_body || reader.SkipPastLinesBeginningWith(kSeparator, 1, &opening) == 0) return;
  const auto find = [&search](std::string_view bytes) { return search.Find(bytes); };
  std::vector<std::pair<int64_t, uint64_t>> listed;  // number and opening separator
  int64_t entry = 1;
  int64_t matches = 0;
  bool matched = false;
  const auto close = [&](uint64_t next_opening) {
    if (matched) {
      if (matches >= first && matches < first + count) listed.emplace_back(entry, opening);
      ++matches;
    }
    matched = false;
    ++entry;
    opening = next_opening;
  };
  std::string spill;
  for (;;) {
    bool found = false;
    uint64_t last = 0;
    const int64_t passed = reader.SkipToLineThatMayHold(find, kSeparator, &found, &last);
    if (passed > 0) {
      close(0);
      entry += passed - 1;
      opening = last;
    }
    if (!found) break;
    const uint64_t start = reader.Tell();
    const std::string_view text = reader.NextLine(kLongestInputLine + 1, &spill);
    if (IsSeparator(text)) {
      close(start);
    } else if (!matched) {
      matched = search.Holds(text);
    }
  }
  page->matches = matches;
  page->entries = entry - 1;
  for (const auto& [number, at] : listed) page->listed.push_back(EntryAt(reader, at, number));
}

// What a page tells beside its entries, once they are read.
std::optional<EditFailure> Finish(FileSystem& files, const std::string& path, EntryPage* page) {
  page->sigs = ReadFilesSettings(files, path).sigs;
  const int64_t drawn = DrawnEntries(page->sigs, page->entries);
  for (ListedEntry& entry : page->listed) entry.never_drawn = entry.number > drawn;
  return std::nullopt;
}

}  // namespace

std::optional<EditFailure> ReadEntryPage(FileSystem& files, const std::string& path, int64_t first,
                                         int64_t count, std::string_view search,
                                         std::string_view tag, EntryPage* page) {
  // Without a search or a tag the store's map knows how many match: the window is enough.
  const bool counted_by_map = search.empty() && tag.empty();
  const LineSearch search_lines(search);
  OpenedStore store;
  if (tag.empty() && SkipsLines(search)) {
    if (auto failure = OpenUnmappedStore(files, path, &store)) return failure;
    bool has_body = false;
    SearchEntries(*store.reader, search_lines, first, count, page, &has_body);
    if (int code = store.result.Examine()) return message::ReadFailed(path, code);
    if (!has_body) return message::NoBody(path);
    return Finish(files, path, page);
  }
  if (counted_by_map) {
    if (auto failure = OpenStore(files, path, &store)) return failure;
    if (auto failure = RequireBody(store)) return failure;
  } else {
    // A tag, or a text with a line end in it, is looked for in every line, and the walk
    // counts the entries on its way, so the store is not mapped first. With no last separator
    // known, the lines behind it pass as an entry's, but no separator closes them, so none of them
    // is listed or counted.
    if (auto failure = OpenUnmappedStore(files, path, &store)) return failure;
    store.map.separators = INT64_MAX;
  }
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
  return Finish(files, path, page);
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
