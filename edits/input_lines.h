#ifndef PLUMO_EDITS_INPUT_LINES_H_
#define PLUMO_EDITS_INPUT_LINES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edits/text_bytes.h"
#include "platform/file_system.h"

namespace plumo {

// Input lines are kept up to this many bytes; a longer one keeps one byte more, so that
// it can be refused.
inline constexpr size_t kLongestInputLine = 64 * 1024;

// Reads text that a user gives, in any line-end convention: a line ends at CR LF, CR or
// LF, and a last line without a line end counts. A byte-order mark at the start is
// skipped. Memory stays bounded whatever the input. Every byte read is looked at, so
// that an input that is no text (text_bytes.h) is told, and its encoding.
class InputLines {
 public:
  explicit InputLines(File* file);

  // The next line, without its line end; false at the end of the input.
  bool Next(std::string* line);
  // The same, as a view that holds until the next call: a line that lies whole in the
  // buffer is not copied.
  bool NextView(std::string_view* line);
  // The bytes read but not yet returned, up to the end of the buffer; empty before the
  // first line. A scan that takes them whole spares the lines' one by one.
  std::string_view Unread() const;
  // Whether Unread may hold a control byte but CR and LF; false only where it holds none.
  bool unread_may_hold_controls() const { return buffer_controls_; }
  // Takes the first `bytes` of Unread, which must end at a line end and hold `lines`
  // lines, as read.
  void Skip(size_t bytes, int64_t lines) {
    begin_ += bytes;
    number_ += lines;
  }
  // The number of the line last returned, from 1.
  int64_t number() const { return number_; }
  // 0, or the code of the read that failed and ended the input.
  int failure() const { return failure_; }
  // Why the bytes read so far are no text; nullopt while they are.
  const std::optional<NoText>& no_text() const { return no_text_; }
  // The encoding of the bytes read so far.
  TextEncoding encoding() const { return encoding_.encoding(); }
  // Whether the line last returned may hold a control byte (a tab, a backspace, ...):
  // false only where none of the bytes read with it held one, which spares most lines
  // a search for each.
  bool line_may_hold_controls() const { return line_controls_; }

 private:
  bool Fill();
  // The first CR or LF in the buffer from begin_, or end_.
  size_t FindLineEnd();

  File* file_;
  std::vector<char> buffer_;
  std::string carried_;  // NextView's line when it spans reads
  size_t begin_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
  bool at_start_ = true;
  bool buffer_controls_ = true;  // the buffer may hold a control byte but CR and LF
  bool line_controls_ = true;
  int64_t number_ = 0;
  int failure_ = 0;
  uint64_t offset_ = 0;  // of buffer_[0] in the input
  std::optional<NoText> no_text_;
  EncodingScan encoding_;
};

// The first CR or LF in [from, end), or end.
const char* FirstLineEnd(const char* from, const char* end);

// All lines of `text`, split as InputLines splits them.
std::vector<std::string> SplitInputLines(std::string_view text);

}  // namespace plumo

#endif  // PLUMO_EDITS_INPUT_LINES_H_
