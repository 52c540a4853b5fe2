#ifndef PLUMO_STORE_TEXT_WRITER_H_
#define PLUMO_STORE_TEXT_WRITER_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "store/line_ends.h"
#include "store/pending_result.h"

namespace plumo {

// Writes text lines, each followed by the line end of its convention (CR LF unless told). Failures
// go to the pending result; after the first one nothing more is written.
class TextWriter {
 public:
  TextWriter() = default;
  // `file` may be null (its creation failed): then nothing is written.
  TextWriter(std::unique_ptr<File> file, PendingResult* result);
  ~TextWriter();
  TextWriter(TextWriter&& other) noexcept;
  TextWriter& operator=(TextWriter&& other) noexcept;

  void set_line_ends(LineEnds ends) { line_end_ = LineEndText(ends); }
  void WriteLine(std::string_view line);
  // Writes what is buffered and closes the file.
  void Close();
  // Closes the file without writing what is still buffered: up to 64 KiB of lines that
  // are not wanted after all never reach it.
  void Abandon();

 private:
  void Flush();

  std::unique_ptr<File> file_;
  PendingResult* result_ = nullptr;
  std::string buffer_;
  std::string_view line_end_ = LineEndText(LineEnds::kCrLf);
};

}  // namespace plumo

#endif  // PLUMO_STORE_TEXT_WRITER_H_
