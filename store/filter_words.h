#ifndef PLUMO_STORE_FILTER_WORDS_H_
#define PLUMO_STORE_FILTER_WORDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumo {

// Which entries a draw may take: those that carry every required tag, none of the
// excluded ones, and make a signature of at most `max_lines` lines. Tag names are kept
// without their '#'.
struct EntryFilter {
  std::vector<std::string> required;
  std::vector<std::string> excluded;
  std::optional<int64_t> max_lines;

  bool operator==(const EntryFilter&) const = default;
  bool empty() const { return required.empty() && excluded.empty() && !max_lines; }
};

// The largest N of "lines<=N" and --max-lines.
inline constexpr int64_t kMostLines = 999999999;

// What is wrong with a word of a filter.
enum class FilterWordProblem {
  kNone,
  kUnknown,    // no "#tag", "-#tag" or "lines<=N"
  kBadTag,     // "#" or "-#" and no tag name
  kBadNumber,  // "lines<=" and no number from 1 to kMostLines
};
struct FilterWordError {
  FilterWordProblem problem = FilterWordProblem::kNone;
  std::string word;
};

// Adds a word of a filter ("#work", "-#offensive", "lines<=4") to *filter; a repeated
// tag is kept once, and of two line limits the smaller holds.
FilterWordError AddFilterWord(std::string_view word, EntryFilter* filter);

// The filter as its words: "#work -#offensive lines<=4".
std::string FilterText(const EntryFilter& filter);

// A rule's filter with the command line's added: both must hold.
EntryFilter Narrowed(const EntryFilter& rule, const EntryFilter& command_line);

// What is left of a filter that no entry passes: its exclusions, which protect a reader.
EntryFilter Relaxed(const EntryFilter& filter);
// What relaxing drops, for the note that says so: "#work lines<=4".
EntryFilter DroppedByRelaxing(const EntryFilter& filter);

}  // namespace plumo

#endif  // PLUMO_STORE_FILTER_WORDS_H_
