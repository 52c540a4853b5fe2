#ifndef PLUMO_STORE_TEXT_READER_H_
#define PLUMO_STORE_TEXT_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "store/line_ends.h"
#include "store/pending_result.h"

namespace plumo {

// Reads a text file line by line. A line ends at CR, and an LF right after the CR
// belongs to that line end; any other LF is an ordinary byte. A 0x1A byte ends the
// text. Failures go to the pending result and end the text, so no loop over a
// reader can run forever. Memory stays the same whatever the file's size.
class TextReader {
 public:
  // `file` may be null (its open failed): the text is then empty.
  TextReader(std::unique_ptr<File> file, PendingResult* result);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  bool AtEnd();
  // The file's convention, known once its first line end has been read; CR LF until then.
  LineEnds line_ends() const { return line_ends_; }
  // Puts the first `limit` characters of the next line into *line and consumes
  // the rest of that line. At the end of the text *line is empty.
  void ReadLine(size_t limit, std::string* line);

  // Passes over lines, without keeping them, up to and including the `count`-th line
  // that begins with `first`. Returns how many such lines it passed: fewer when the
  // text ends first. Much faster than reading the lines one by one.
  int64_t SkipPastLinesBeginningWith(char first, int64_t count);

  // Byte position of the next line, for Seek.
  uint64_t Tell() const { return buffer_offset_ + begin_; }
  void Seek(uint64_t offset);
  void Close();

 private:
  // Makes at least one unread byte available; false at the end of the file.
  bool Fill();
  // Keeps the unread bytes and reads more behind them; false when nothing came.
  bool ReadMore();
  void ConsumeLineEnd();
  void SkipRestOfLine();

  std::unique_ptr<File> file_;
  PendingResult* result_;
  std::unique_ptr<char[]> buffer_;  // not cleared: only what was read is used
  size_t begin_ = 0;                // first unread byte
  size_t end_ = 0;                  // end of the bytes read
  uint64_t buffer_offset_ = 0;      // file position of buffer_[0]
  bool file_ended_ = false;
  bool text_ended_ = false;  // a 0x1A byte was met
  LineEnds line_ends_ = LineEnds::kCrLf;
};

}  // namespace plumo

#endif  // PLUMO_STORE_TEXT_READER_H_
