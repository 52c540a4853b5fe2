#include "edits/entry_page.h"

#include <algorithm>

#include "edits/input_lines.h"
#include "edits/opened_store.h"
#include "signature/drawn_entries.h"
#include "store/entry_tags.h"
#include "store/files_settings.h"
#include "store/line_rules.h"
#include "store/store_map.h"

namespace plumo {

namespace {

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Holds(std::string_view line, std::string_view folded_search) {
  auto it = std::search(line.begin(), line.end(), folded_search.begin(), folded_search.end(),
                        [](char a, char b) { return Folded(a) == b; });
  return it != line.end();
}

}  // namespace

std::optional<EditFailure> ReadEntryPage(FileSystem& files, const std::string& path, int64_t first,
                                         int64_t count, std::string_view search,
                                         std::string_view tag, EntryPage* page) {
  OpenedStore store;
  if (auto failure = OpenStore(files, path, &store)) return failure;
  if (auto failure = RequireBody(store)) return failure;
  const int64_t closed = store.map.closed_entries();
  const int32_t sigs = ReadFilesSettings(files, path).sigs;
  const int64_t drawn = DrawnEntries(sigs, closed);
  page->entries = closed;
  page->sigs = sigs;
  std::string folded;
  for (char c : search) folded += Folded(c);

  ListedEntry current;
  bool matched = folded.empty();
  int64_t matches = 0;
  const bool counted_by_map = folded.empty() && tag.empty();
  WalkStore(*store.reader, store.map, kLongestInputLine + 1, [&](const StoreLine& line) {
    if (line.role == LineRole::kEntry) {
      const int64_t index = matches;
      const bool in_window = index >= first && index < first + count;
      if (in_window || !matched) {
        if (!matched && Holds(line.text, folded)) matched = true;
        current.lines.emplace_back(line.text);
        if (line.characters() > kSignatureLineLimit) current.cut = true;
      }
      return true;
    }
    if (line.role != LineRole::kSeparator || line.entry == 0) return line.role != LineRole::kTail;
    current.tags = TagsOfLine(line.text).value_or(std::vector<std::string>());
    if (!tag.empty() && std::none_of(current.tags.begin(), current.tags.end(),
                                     [tag](const std::string& t) { return SameTag(t, tag); })) {
      matched = false;
    }
    if (matched) {
      if (matches >= first && matches < first + count) {
        current.number = line.entry;
        current.never_drawn = line.entry > drawn;
        page->listed.push_back(std::move(current));
      }
      ++matches;
    }
    current = ListedEntry();
    matched = folded.empty();
    // Without a search the store's map knows how many match: the window is enough.
    return !(counted_by_map && matches >= first + count);
  });
  if (int code = store.result.Examine()) return message::ReadFailed(path, code);
  page->matches = counted_by_map ? closed : matches;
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
