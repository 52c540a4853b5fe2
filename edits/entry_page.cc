#include "edits/entry_page.h"

#include <algorithm>
#include <array>

#include "edits/input_lines.h"
#include "edits/opened_store.h"
#include "signature/drawn_entries.h"
#include "store/entry_tags.h"
#include "store/files_settings.h"
#include "store/line_rules.h"
#include "store/store_map.h"
#include "store/utf8.h"

namespace plumo {

namespace {

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A line holding the search, ASCII letters of either case alike: Horspool's search,
// whose skips pass most of a line without looking at each of its bytes.
class LineSearch {
 public:
  explicit LineSearch(std::string folded) : folded_(std::move(folded)) {
    skip_.fill(folded_.size());
    for (size_t i = 0; i + 1 < folded_.size(); ++i) {
      const size_t by = folded_.size() - 1 - i;
      skip_[Byte(folded_[i])] = by;
      skip_[Byte(Upper(folded_[i]))] = by;
    }
  }

  bool Holds(std::string_view line) const {
    const size_t size = folded_.size();
    for (size_t at = 0; at + size <= line.size(); at += skip_[Byte(line[at + size - 1])]) {
      if (Matches(line.substr(at, size))) return true;
    }
    return false;
  }

 private:
  static unsigned char Byte(char c) { return static_cast<unsigned char>(c); }
  static char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
  bool Matches(std::string_view text) const {
    for (size_t i = text.size(); i-- > 0;) {
      if (Folded(text[i]) != folded_[i]) return false;
    }
    return true;
  }

  std::string folded_;
  std::array<size_t, 256> skip_;
};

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

  const LineSearch search_lines(folded);
  // The lines of the entry being read, in strings used again for each entry, so that the
  // entries passed over cost no allocation.
  std::vector<std::string> lines;
  size_t kept = 0;
  bool matched = folded.empty();
  int64_t matches = 0;
  const bool counted_by_map = folded.empty() && tag.empty();
  WalkStore(*store.reader, store.map, kLongestInputLine + 1, [&](const StoreLine& line) {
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
    // The tags are read only where they decide or are shown.
    if (matched && (in_window || !tag.empty())) {
      tags = TagsOfLine(line.text).value_or(std::vector<std::string>());
    }
    if (matched && !tag.empty() &&
        std::none_of(tags.begin(), tags.end(),
                     [tag](const std::string& t) { return SameTag(t, tag); })) {
      matched = false;
    }
    if (matched) {
      if (in_window) page->listed.push_back(Listed(line.entry, &lines, kept, std::move(tags)));
      ++matches;
    }
    kept = 0;
    matched = folded.empty();
    // Without a search the store's map knows how many match: the window is enough.
    return !(counted_by_map && matches >= first + count);
  });
  for (ListedEntry& entry : page->listed) entry.never_drawn = entry.number > drawn;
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
