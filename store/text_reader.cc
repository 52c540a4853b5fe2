#include "store/text_reader.h"

#include <cstring>
#include <string_view>

#include "platform/result_codes.h"
#include "store/utf8.h"

namespace plumo {

namespace {

// Reads land at the same offset within a page as they have in the file, so the kernel
// copies whole pages (a read into a buffer 1 to 31 bytes past a page start runs at a
// third of the speed on x86), whatever the heap's layout.
constexpr size_t kPageSize = 4096;
// At least 64 KiB of unread bytes fit, so a line is never held up by the buffer's size.
constexpr size_t kBufferSize = 64 * 1024 + kPageSize;
constexpr char kEndOfText = 0x1A;

// The first CR or 0x1A in [begin, end), or end.
const char* FindCrOrEndOfText(const char* begin, const char* end) {
  const void* cr = std::memchr(begin, '\r', end - begin);
  const char* limit = cr ? static_cast<const char*>(cr) : end;
  const void* eot = std::memchr(begin, kEndOfText, limit - begin);
  return eot ? static_cast<const char*>(eot) : limit;
}

}  // namespace

TextReader::TextReader(std::unique_ptr<File> file, PendingResult* result)
    : file_(std::move(file)), result_(result), storage_(new char[kBufferSize + kPageSize]) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(storage_.get());
  buffer_ = storage_.get() + (kPageSize - address % kPageSize) % kPageSize;
  file_ended_ = file_ == nullptr;
}

TextReader::~TextReader() { Close(); }

void TextReader::Close() {
  if (file_) result_->Record(file_->Close());
  file_.reset();
  file_ended_ = true;
  begin_ = end_ = 0;
}

bool TextReader::ReadMore() {
  if (file_ended_) return false;
  if (begin_ >= kPageSize) {
    // The unread bytes move to the front, keeping their offset within a page.
    const size_t keep_from = begin_ - (buffer_offset_ + begin_) % kPageSize;
    std::memmove(buffer_ + begin_ - keep_from, buffer_ + begin_, end_ - begin_);
    buffer_offset_ += keep_from;
    begin_ -= keep_from;
    end_ -= keep_from;
  }
  if (end_ == kBufferSize) return false;
  int code = 0;
  std::ptrdiff_t got = file_->Read(buffer_ + end_, kBufferSize - end_, &code);
  if (got <= 0) {
    if (got < 0) result_->Record(code ? code : result_code::kDiskRead);
    file_ended_ = true;
    return false;
  }
  end_ += static_cast<size_t>(got);
  return true;
}

bool TextReader::Fill() {
  if (at_file_start_) SkipByteOrderMark();
  return begin_ < end_ || ReadMore();
}

void TextReader::SkipByteOrderMark() {
  at_file_start_ = false;
  while (end_ < kByteOrderMark.size() && ReadMore()) {
  }
  if (std::string_view(buffer_, end_).starts_with(kByteOrderMark)) {
    begin_ = kByteOrderMark.size();
  }
}

const char* TextReader::FindLineEnd(const char* begin, const char* end) const {
  const char* stop = FindCrOrEndOfText(begin, end);
  if (line_ends_known_ && line_ends_ == LineEnds::kCrLf) return stop;
  const void* lf = std::memchr(begin, '\n', stop - begin);
  return lf ? static_cast<const char*>(lf) : stop;
}

bool TextReader::AtEnd() {
  if (text_ended_ || !Fill()) return true;
  if (buffer_[begin_] == kEndOfText) text_ended_ = true;
  return text_ended_;
}

void TextReader::ReadLine(size_t limit, std::string* line) {
  line->clear();
  if (text_ended_) return;
  size_t kept = 0;
  while (kept < limit && Fill()) {
    const char* chunk = buffer_ + begin_;
    const char* end = buffer_ + end_;
    const char* stop = FindLineEnd(chunk, end);
    bool line_end_seen = stop != end;
    std::string_view candidate(chunk, stop - chunk);
    if (line_end_seen && candidate.size() <= limit - kept) {
      // No more bytes than characters allowed: the whole line fits.
      line->append(candidate);
      begin_ += candidate.size();
      ConsumeLineEnd();
      return;
    }
    // A multibyte sequence at the end of what was read may go on in what was not.
    if (!line_end_seen && !file_ended_) candidate.remove_suffix(CutSequenceTail(candidate));
    size_t characters = 0;
    size_t bytes = PrefixLength(candidate, limit - kept, &characters);
    line->append(chunk, bytes);
    begin_ += bytes;
    kept += characters;
    if (kept == limit) break;
    if (line_end_seen) {
      ConsumeLineEnd();
      return;
    }
    // Only a cut sequence is left unread: read on behind it.
    if (begin_ < end_ && !ReadMore() && !file_ended_) break;
  }
  SkipRestOfLine();
}

int64_t TextReader::SkipPastLinesBeginningWith(char first, int64_t count) {
  int64_t passed = 0;
  // The first line is passed on its own while its end is still to decide the convention.
  if (!line_ends_known_ && count > 0 && !AtEnd()) {
    if (buffer_[begin_] == first) ++passed;
    SkipRestOfLine();
  }
  // What precedes the unread bytes: the start of a line, or the last two bytes read.
  bool at_line_start = true;
  char before1 = 0;
  char before2 = 0;
  // Each pass of the loop takes bytes not looked at before: all of them, or up to the
  // line that ends the skip.
  while (passed < count && !text_ended_ && Fill()) {
    const char* chunk = buffer_ + begin_;
    const char* end = buffer_ + end_;
    const void* eot = std::memchr(chunk, kEndOfText, end - chunk);
    const char* stop = eot ? static_cast<const char*>(eot) : end;
    // A line starts after CR, or after the LF of a CR LF; any other LF is content,
    // unless the file ends its lines with LF.
    const bool lf_ends_lines = line_ends_ == LineEnds::kLf;
    auto starts_line = [&](const char* at) {
      if (at == chunk && at_line_start) return true;
      char previous = at > chunk ? at[-1] : before1;
      if (previous == '\r') return true;
      if (previous != '\n') return false;
      if (lf_ends_lines) return true;
      if (at - 1 > chunk) return at[-2] == '\r';
      if (at - 1 == chunk) return !at_line_start && before1 == '\r';
      return before2 == '\r';
    };
    const char* last = nullptr;
    for (const char* p = chunk; p < stop;) {
      const void* hit = std::memchr(p, first, stop - p);
      if (!hit) break;
      const char* at = static_cast<const char*>(hit);
      if (starts_line(at) && ++passed == count) {
        last = at;
        break;
      }
      p = at + 1;
    }
    if (last) {
      begin_ = last - buffer_;
      SkipRestOfLine();
      break;
    }
    if (stop - chunk >= 2) {
      before2 = stop[-2];
      before1 = stop[-1];
      at_line_start = false;
    } else if (stop > chunk) {
      before2 = at_line_start ? 0 : before1;
      before1 = stop[-1];
      at_line_start = false;
    }
    begin_ = stop - buffer_;
    if (eot) text_ended_ = true;
  }
  return passed;
}

void TextReader::SkipRestOfLine() {
  while (Fill()) {
    const char* chunk = buffer_ + begin_;
    const char* end = buffer_ + end_;
    const char* stop = FindLineEnd(chunk, end);
    begin_ = stop - buffer_;
    if (stop != end) {
      ConsumeLineEnd();
      return;
    }
  }
}

void TextReader::ConsumeLineEnd() {
  if (!Fill()) return;
  if (buffer_[begin_] == kEndOfText) {
    text_ended_ = true;
    return;
  }
  const char end = buffer_[begin_++];
  if (!line_ends_known_) {
    line_ends_ = end == '\n' ? LineEnds::kLf : LineEnds::kCrLf;
    line_ends_known_ = true;
  }
  if (end == '\r' && Fill() && buffer_[begin_] == '\n') ++begin_;
}

void TextReader::Seek(uint64_t offset) {
  text_ended_ = false;
  begin_ = end_ = static_cast<size_t>(offset % kPageSize);
  buffer_offset_ = offset - begin_;
  at_file_start_ = offset == 0;
  if (!file_) return;
  int code = file_->Seek(offset);
  file_ended_ = code != 0;
  result_->Record(code);
}

}  // namespace plumo
