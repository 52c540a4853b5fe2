#include "store/text_writer.h"

#include <utility>

namespace plumo {

namespace {
constexpr size_t kFlushSize = 64 * 1024;
}

TextWriter::TextWriter(std::unique_ptr<File> file, PendingResult* result)
    : file_(std::move(file)), result_(result) {}

TextWriter::~TextWriter() { Close(); }

TextWriter::TextWriter(TextWriter&& other) noexcept
    : file_(std::move(other.file_)),
      result_(other.result_),
      buffer_(std::move(other.buffer_)),
      line_end_(other.line_end_) {}

TextWriter& TextWriter::operator=(TextWriter&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::move(other.file_);
    result_ = other.result_;
    buffer_ = std::move(other.buffer_);
    line_end_ = other.line_end_;
  }
  return *this;
}

void TextWriter::WriteLine(std::string_view line) {
  if (!file_) return;
  buffer_.append(line);
  buffer_.append(line_end_);
  if (buffer_.size() >= kFlushSize) Flush();
}

void TextWriter::Flush() {
  if (!file_ || buffer_.empty()) return;
  int code = file_->Write(buffer_);
  buffer_.clear();
  if (code != 0) {
    result_->Record(code);
    file_->Close();  // the write's failure is the one to report
    file_.reset();
  }
}

void TextWriter::Close() {
  Flush();
  if (file_) result_->Record(file_->Close());
  file_.reset();
}

void TextWriter::Abandon() {
  buffer_.clear();
  if (file_) file_->Close();
  file_.reset();
}

}  // namespace plumo
