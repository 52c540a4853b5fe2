#ifndef PLUMO_STORE_LINE_RULES_H_
#define PLUMO_STORE_LINE_RULES_H_

#include <cstddef>
#include <string_view>

namespace plumo {

inline constexpr std::string_view kHeaderLine = "[Header]";
inline constexpr std::string_view kBodyLine = "[Body]";

// Characters kept of each line read.
inline constexpr size_t kSectionScanLimit = 10;
inline constexpr size_t kSignatureLineLimit = 81;
inline constexpr size_t kConverterLineLimit = 120;

// Compares bytes exactly over the length of `prefix`.
inline bool BeginsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

// A separator line closes a header block or an entry; whatever follows the ';' is ignored.
inline constexpr char kSeparator = ';';
inline bool IsSeparator(std::string_view line) { return !line.empty() && line[0] == kSeparator; }

}  // namespace plumo

#endif  // PLUMO_STORE_LINE_RULES_H_
