#ifndef PLUMO_STORE_LINE_WALK_H_
#define PLUMO_STORE_LINE_WALK_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/bare_line_feed.h"
#include "store/line_end_bits.h"
#include "store/text_reader.h"
#include "store/utf8.h"

namespace plumo {

// Whole lines with their line ends by `ends`, as TextReader::TakeWholeLines gives them,
// split one by one: their ends are found for all of them at once, 64 bytes a mask,
// instead of a search a line. `masks` is room for a mask of each 64 bytes.
class LineSplitter {
 public:
  LineSplitter(std::string_view lines, LineEnds ends, uint64_t* masks)
      : lines_(lines), masks_(masks) {
    LineEndBits(lines.data(), lines.size(), ends, masks);
    bits_ = masks_[0];
  }

  // The next line without its line end; false after the last.
  bool Next(std::string_view* line) {
    if (next_ == lines_.size()) return false;
    // The lines end with a line end, so one lies ahead.
    while (bits_ == 0) bits_ = masks_[++mask_];
    const size_t end = mask_ * kLineEndBitsWidth + static_cast<size_t>(std::countr_zero(bits_));
    *line = lines_.substr(next_, end - next_);
    next_ = end + 1;
    bits_ &= bits_ - 1;
    if (lines_[end] == '\r' && next_ < lines_.size() && lines_[next_] == '\n') {
      // The LF belongs to the CR; an LF file's masks hold it too.
      const size_t lf = next_++;
      if (lf / kLineEndBitsWidth != mask_) bits_ = masks_[mask_ = lf / kLineEndBitsWidth];
      bits_ &= ~(uint64_t{1} << lf % kLineEndBitsWidth);
    }
    return true;
  }
  // Where the line after the last one Next gave starts, within the lines.
  size_t next() const { return next_; }

 private:
  std::string_view lines_;
  const uint64_t* masks_;
  size_t next_ = 0;    // the next line's first byte
  size_t mask_ = 0;    // the mask bits_ is of
  uint64_t bits_ = 0;  // the line ends from next_ on that the mask holds
};

// The lines from where a reader stands to the end of its text, each as NextLine(limit)
// gives it. Those that lie whole in the reader's buffer are split many at a time (the
// reader then stands past all of them until Stop); the rest, and every line while the
// file's convention is unknown, go through NextLine.
class SplitLines {
 public:
  // With `judge_line_feeds`, whether the lines of a CR LF file hold an LF is judged for
  // all the lines of a buffer at once.
  SplitLines(TextReader& reader, size_t limit, bool judge_line_feeds = false)
      : reader_(reader), limit_(limit), judge_line_feeds_(judge_line_feeds) {}

  // The next line, and *next the offset of the line after it, as Tell then says; false
  // at the end of the text. It stays valid until the next call on the reader.
  bool Next(std::string_view* line, uint64_t* next) {
    if (!split_ || !split_->Next(line)) {
      split_.reset();
      if (reader_.AtEnd()) return false;
      if (!Take()) {
        *line = reader_.NextLine(limit_, &spill_);
        *next = reader_.Tell();
        no_line_feed_ = false;
        return true;
      }
      split_->Next(line);
    }
    *next = from_ + split_->next();
    if (line->size() > limit_) *line = line->substr(0, PrefixLength(*line, limit_));
    return true;
  }
  // Whether the last line Next gave is known to hold no LF (in an LF file, any line).
  bool no_line_feed() const { return no_line_feed_; }
  // Puts the reader at `next`, where the line after the last one given begins, for
  // calls on it of its own; Next goes on from where they leave it.
  void Stop(uint64_t next) {
    if (split_) reader_.Seek(next);
    split_.reset();
  }

 private:
  bool Take() {
    from_ = reader_.Tell();
    const std::string_view lines = reader_.TakeWholeLines();
    if (lines.empty()) return false;
    masks_.resize(
        std::max(masks_.size(), (lines.size() + kLineEndBitsWidth - 1) / kLineEndBitsWidth));
    split_.emplace(lines, reader_.line_ends(), masks_.data());
    no_line_feed_ =
        reader_.line_ends() == LineEnds::kLf || (judge_line_feeds_ && !HoldsBareLineFeed(lines));
    return true;
  }

  TextReader& reader_;
  size_t limit_;
  bool judge_line_feeds_;
  std::string spill_;
  std::vector<uint64_t> masks_;  // as many as the buffer's bytes need, at most
  std::optional<LineSplitter> split_;
  uint64_t from_ = 0;  // where the lines split_ holds begin
  bool no_line_feed_ = false;
};

// Calls visit(line, next) for each line from where `reader` stands to the end of its
// text, each line as NextLine(limit) gives it and `next` the offset of the line after it,
// as Tell then says. Lines that lie whole in the reader's buffer are split many at a
// time; the rest, and every line while the file's convention is unknown, go through
// NextLine. `visit` must not use the reader: the line lies in its buffer.
template <typename Visit>
void WalkLines(TextReader& reader, size_t limit, Visit&& visit) {
  std::string spill;
  std::vector<uint64_t> masks;  // as many as the buffer's bytes need, at most
  while (!reader.AtEnd()) {
    const uint64_t from = reader.Tell();
    const std::string_view lines = reader.TakeWholeLines();
    if (lines.empty()) {
      const std::string_view line = reader.NextLine(limit, &spill);
      visit(line, reader.Tell());
      continue;
    }
    masks.resize(
        std::max(masks.size(), (lines.size() + kLineEndBitsWidth - 1) / kLineEndBitsWidth));
    LineSplitter split(lines, reader.line_ends(), masks.data());
    std::string_view line;
    while (split.Next(&line)) {
      if (line.size() > limit) line = line.substr(0, PrefixLength(line, limit));
      visit(line, from + split.next());
    }
  }
}

}  // namespace plumo

#endif  // PLUMO_STORE_LINE_WALK_H_
