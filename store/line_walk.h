#ifndef PLUMO_STORE_LINE_WALK_H_
#define PLUMO_STORE_LINE_WALK_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "store/line_end_bits.h"
#include "store/text_reader.h"
#include "store/utf8.h"

namespace plumo {

// Whole lines with their line ends by `ends`, as TextReader::TakeWholeLines gives them,
// split one by one; their ends are found 64 bytes a step instead of a search a line.
class LineSplitter {
 public:
  LineSplitter(std::string_view lines, LineEnds ends) : lines_(lines), ends_(ends) { Load(0); }

  // The next line without its line end; false after the last.
  bool Next(std::string_view* line) {
    if (next_ == lines_.size()) return false;
    // The lines end with a line end, so one lies ahead.
    while (bits_ == 0) Load(window_ + kLineEndBitsWidth);
    const size_t end = window_ + static_cast<size_t>(std::countr_zero(bits_));
    *line = lines_.substr(next_, end - next_);
    next_ = end + 1;
    if (lines_[end] == '\r' && next_ < lines_.size() && lines_[next_] == '\n') ++next_;
    DropBitsBefore(next_);
    return true;
  }
  // Where the line after the last one Next gave starts, within the lines.
  size_t next() const { return next_; }

 private:
  void Load(size_t window) {
    window_ = window;
    if (lines_.size() - window >= kLineEndBitsWidth) {
      bits_ = LineEndBits(lines_.data() + window, ends_);
    } else {
      // The last bytes, in a copy: nothing behind the lines is read. Zeros end no line.
      char copy[kLineEndBitsWidth] = {};
      std::memcpy(copy, lines_.data() + window, lines_.size() - window);
      bits_ = LineEndBits(copy, ends_);
    }
    DropBitsBefore(next_);
  }
  void DropBitsBefore(size_t at) {
    if (at <= window_) return;
    const size_t into = at - window_;
    bits_ = into >= kLineEndBitsWidth ? 0 : bits_ & (~uint64_t{0} << into);
  }

  std::string_view lines_;
  LineEnds ends_;
  size_t next_ = 0;    // the next line's first byte
  size_t window_ = 0;  // the first byte that bits_ stand for
  uint64_t bits_ = 0;  // the line ends from next_ on within the window
};

// Calls visit(line, next) for each line from where `reader` stands to the end of its
// text, each line as NextLine(limit) gives it and `next` the offset of the line after it,
// as Tell then says. Lines that lie whole in the reader's buffer are split many at a
// time; the rest, and every line while the file's convention is unknown, go through
// NextLine.
template <typename Visit>
void WalkLines(TextReader& reader, size_t limit, Visit&& visit) {
  std::string spill;
  while (!reader.AtEnd()) {
    const uint64_t from = reader.Tell();
    const std::string_view lines = reader.TakeWholeLines();
    if (lines.empty()) {
      const std::string_view line = reader.NextLine(limit, &spill);
      visit(line, reader.Tell());
      continue;
    }
    LineSplitter split(lines, reader.line_ends());
    std::string_view line;
    while (split.Next(&line)) {
      if (line.size() > limit) line = line.substr(0, PrefixLength(line, limit));
      visit(line, from + split.next());
    }
  }
}

}  // namespace plumo

#endif  // PLUMO_STORE_LINE_WALK_H_
