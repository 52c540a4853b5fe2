#ifndef PLUMO_STORE_LINE_ENDS_H_
#define PLUMO_STORE_LINE_ENDS_H_

#include <string_view>

namespace plumo {

// How a text file ends its lines, decided by its first line end. In a CR LF file a
// line ends at CR (an LF right after it belongs to that end) and a bare LF is content;
// in an LF file a bare LF ends a line too. Lines are written back the same way.
enum class LineEnds { kCrLf, kLf };

inline constexpr std::string_view LineEndText(LineEnds ends) {
  return ends == LineEnds::kLf ? "\n" : "\r\n";
}

// Some editors put a UTF-8 byte-order mark at the start of a file. It is not part of
// the text. A file the programs rewrite keeps it; the files they make anew never start
// with one.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace plumo

#endif  // PLUMO_STORE_LINE_ENDS_H_
