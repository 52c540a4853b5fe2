/*
 * Decides whether one entry may be drawn, from its tags and a line count. HeaderLines has to be
 * told the whole header before CountedLines adds an entry to it, and PassesFilter compares that
 * sum with the limit.
 */
#include "signature/entry_filter.h"

#include "store/entry_tags.h"

namespace plumo {

namespace {

bool Carries(const std::vector<std::string>& tags, std::string_view name) {
  for (const std::string& tag : tags) {
    if (SameTag(tag, name)) return true;
  }
  return false;
}

}  // namespace

void HeaderLines::Add(std::string_view line) {
  ++total_;
  // Tested before the comparison, so a later "-- " counts as an ordinary line and does not start
  // again at 0.
  if (below_dashes_) {
    ++*below_dashes_;
  } else if (line == kSignatureDashes) {
    below_dashes_ = 0;
  }
}

int64_t CountedLines(const HeaderLines& header, int64_t entry_lines, bool rev) {
  if (!header.below_dashes()) return header.total() + entry_lines;
  // With Rev the entry stands above the header, and so above its "-- " line.
  return *header.below_dashes() + (rev ? 0 : entry_lines);
}

bool PassesFilter(const EntryFilter& filter, const std::vector<std::string>& tags,
                  int64_t counted_lines) {
  for (const std::string& name : filter.required) {
    if (!Carries(tags, name)) return false;
  }
  for (const std::string& name : filter.excluded) {
    if (Carries(tags, name)) return false;
  }
  return !filter.max_lines || counted_lines <= *filter.max_lines;
}

}  // namespace plumo
