#ifndef PLUMO_STORE_TEXT_WRITER_H_
#define PLUMO_STORE_TEXT_WRITER_H_

#include <string_view>

#include "platform/buffered_output.h"
#include "store/line_ends.h"
#include "store/pending_result.h"

namespace plumo {

// Writes text lines to `out`, each followed by the line end of its convention (CR LF
// unless told). The output's first failure goes to the pending result when it happens;
// after it nothing more is written.
class TextWriter {
 public:
  TextWriter(BufferedOutput& out, PendingResult* result) : out_(&out), result_(result) {}

  void set_line_ends(LineEnds ends) { line_end_ = LineEndText(ends); }
  void WriteLine(std::string_view line);

 private:
  BufferedOutput* out_;
  PendingResult* result_;
  bool failure_recorded_ = false;
  std::string_view line_end_ = LineEndText(LineEnds::kCrLf);
};

}  // namespace plumo

#endif  // PLUMO_STORE_TEXT_WRITER_H_
