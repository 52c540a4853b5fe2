#ifndef PLUMO_STORE_TEXT_READER_H_
#define PLUMO_STORE_TEXT_READER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "store/line_ends.h"
#include "store/pending_result.h"

namespace plumo {

// Reads a text file line by line. A line ends at CR, and an LF right after the CR
// belongs to that line end. The file's first line end decides what a bare LF is: in a
// file whose first line end is an LF it ends a line too; in any other it is an ordinary
// byte. A UTF-8 byte-order mark at the start is not part of the text, and a 0x1A byte
// ends the text. Failures go to the pending result and end the text, so no loop over a
// reader can run forever. Memory stays the same whatever the file's size.
class TextReader {
 public:
  // `file` may be null (its open failed): the text is then empty. A file that holds at
  // most `most_bytes`, and every file Reopen gives it, is read in a buffer no larger
  // than those bytes need.
  TextReader(std::unique_ptr<File> file, PendingResult* result, uint64_t most_bytes = UINT64_MAX);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  bool AtEnd();
  // The file's convention, known once its first line end has been read; CR LF until
  // then, and for a file without any line end.
  LineEnds line_ends() const { return line_ends_; }
  // For a file this program wrote with `ends`, read back before anything else: it is
  // taken as written. Its first line end decides nothing (a bare LF inside a line may
  // come first), and a byte-order mark at its start is text (a line may begin with one).
  void ReadAsWritten(LineEnds ends) {
    line_ends_ = ends;
    line_ends_known_ = true;
    at_file_start_ = false;
  }
  // Puts the first `limit` characters of the next line into *line and consumes
  // the rest of that line. At the end of the text *line is empty.
  void ReadLine(size_t limit, std::string* line);
  // The same line as ReadLine, seen where it lies in the buffer when it is whole there,
  // else read into *spill. It stays valid until the next call on the reader.
  std::string_view NextLine(size_t limit, std::string* spill);
  // The lines from the next one on that lie whole in the buffer, with their line ends,
  // up to the end of the text, and passes over them; empty when the next line is not
  // whole there, and while the file's convention is unknown. Lines longer than a limit
  // are the caller's to cut. It stays valid until the next call on the reader.
  std::string_view TakeWholeLines();

  // Passes over lines, without keeping them, up to and including the `count`-th line
  // that begins with `first`. Returns how many such lines it passed: fewer when the
  // text ends first. Much faster than reading the lines one by one. *last, when given,
  // receives the position of the last of them (for Seek); it is left alone when none.
  int64_t SkipPastLinesBeginningWith(char first, int64_t count, uint64_t* last = nullptr);

  // Passes over lines, as SkipPastLinesBeginningWith does, up to the first one that
  // `find` may find something in, and returns how many lines beginning with `first` it
  // passed; *last, when given, receives the position of the last of them. `find` is
  // asked of many whole lines at once, their line ends with them, and returns where the
  // first thing it found begins, or npos; what it finds holds no CR, LF or 0x1A. On
  // return the reader stands at the start of the line it found (*found is true), or at
  // the end of the text. A line too long for the buffer, and any line while the file's
  // convention is unknown, is stopped at as found: the caller reads it and decides.
  int64_t SkipToLineThatMayHold(const std::function<size_t(std::string_view)>& find, char first,
                                bool* found, uint64_t* last = nullptr);

  // Byte position of the next line, for Seek.
  uint64_t Tell() const { return buffer_offset_ + begin_; }
  // Goes to `offset`, which Tell or a skip gave. Only once the first line end has been read: the
  // line sought would otherwise decide the file's convention.
  void Seek(uint64_t offset);
  // Whether a line begins at `offset` by the file's convention, known by now: right after
  // a line end, and not inside one. Leaves the reader at `offset`, as Seek does.
  bool LineBeginsAt(uint64_t offset);
  void Close();
  // Closes the file and reads `file` (which may be null) from its start, in the same
  // buffer.
  void Reopen(std::unique_ptr<File> file);
  // The open file's identity, where the system tells it.
  std::optional<FileIdentity> Identity() const { return file_ ? file_->Identity() : std::nullopt; }

 private:
  // Makes at least one unread byte available; false at the end of the file.
  bool Fill();
  // Passes over a byte-order mark when the buffer holds the start of the file.
  void SkipByteOrderMark();
  // Where a byte that few lines hold was found in the buffer, so that each line does
  // not search for it again: the first one in [from, to) is at `at`, or none when `at`
  // is `to`.
  struct Sighting {
    size_t from = SIZE_MAX;  // nothing searched
    size_t at = 0;
    size_t to = 0;
    // The buffer's bytes moved `by` towards its start.
    void Shift(size_t by);
  };
  // The first `byte` in [begin, end) of the buffer, or end; searches each byte read
  // once while the byte found lies ahead.
  size_t FindRare(Sighting& seen, char byte, size_t begin, size_t end);
  // The first byte in [begin, end) that ends a line (CR, or LF by the file's
  // convention) or the text (0x1A); end when there is none.
  const char* FindLineEnd(const char* begin, const char* end);
  // Just past the last line end in the buffer's [from, to) whose bytes are all read (a
  // CR at `to` may have its LF still to come), or `from` when there is none.
  size_t WholeLinesEnd(size_t from, size_t to) const;
  // The start of the line that holds the buffer's byte `at`, `from` being a line start.
  size_t LineStartOf(size_t from, size_t at) const;
  // Keeps the unread bytes and reads more behind them; false when nothing came.
  bool ReadMore();
  void ConsumeLineEnd();
  void SkipRestOfLine();

  std::unique_ptr<File> file_;
  PendingResult* result_;
  size_t buffer_size_;
  std::unique_ptr<char[]> storage_;  // not cleared: only what was read is used
  char* buffer_ = nullptr;           // within storage_, at a page start
  size_t begin_ = 0;                 // first unread byte
  size_t end_ = 0;                   // end of the bytes read
  size_t held_ = 0;                  // the file's bytes are in [held_, end_); older ones moved
  uint64_t buffer_offset_ = 0;       // file position of buffer_[0]
  bool file_ended_ = false;
  bool text_ended_ = false;  // a 0x1A byte was met
  LineEnds line_ends_ = LineEnds::kCrLf;
  bool line_ends_known_ = false;
  bool at_file_start_ = true;  // the byte-order mark is still to be looked for
  Sighting cr_seen_;           // for LF files, and the first line of any
  Sighting end_of_text_seen_;
};

}  // namespace plumo

#endif  // PLUMO_STORE_TEXT_READER_H_
