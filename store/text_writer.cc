/*
 * Appends a line and its line end, then checks once for a failure of either.
 */
#include "store/text_writer.h"

namespace plumo {

void TextWriter::WriteLine(std::string_view line) {
  out_->Write(line);
  out_->Write(line_end_);
  if (!failure_recorded_ && out_->failure() != 0) {
    result_->Record(out_->failure());
    failure_recorded_ = true;
  }
}

}  // namespace plumo
