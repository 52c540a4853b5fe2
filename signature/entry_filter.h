#ifndef PLUMO_SIGNATURE_ENTRY_FILTER_H_
#define PLUMO_SIGNATURE_ENTRY_FILTER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/filter_words.h"

namespace plumo {

// The line that opens a signature by custom. lines<=N counts the signature below it.
inline constexpr std::string_view kSignatureDashes = "-- ";

// What lines<=N needs to know of the header, told its lines one by one as written.
class HeaderLines {
 public:
  void Add(std::string_view line);
  int64_t total() const { return total_; }
  // The lines after its first line that is exactly "-- "; nullopt when it has none.
  std::optional<int64_t> below_dashes() const { return below_dashes_; }

 private:
  int64_t total_ = 0;
  std::optional<int64_t> below_dashes_;
};

// The lines of the signature as written (the header, then the entry; the entry first
// with Rev) that lines<=N counts: those below the header's first "-- " line when it has
// one, else all of them.
int64_t CountedLines(const HeaderLines& header, int64_t entry_lines, bool rev);

// Whether an entry with these tags (from its closing separator) and this many counted
// lines may be drawn under `filter`.
bool PassesFilter(const EntryFilter& filter, const std::vector<std::string>& tags,
                  int64_t counted_lines);

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_ENTRY_FILTER_H_
