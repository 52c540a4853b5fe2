#include "store/text_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/result_codes.h"
#include "store/line_start_scan.h"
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

// The first `byte` in [begin, end), or end.
const char* Find(const char* begin, const char* end, char byte) {
  const void* found = std::memchr(begin, byte, end - begin);
  return found ? static_cast<const char*>(found) : end;
}

// Room for `most_bytes` read from any offset, without ever filling the buffer.
size_t BufferSizeFor(uint64_t most_bytes) {
  if (most_bytes >= kBufferSize) return kBufferSize;
  return std::min(kBufferSize, (static_cast<size_t>(most_bytes) / kPageSize + 2) * kPageSize);
}

}  // namespace

TextReader::TextReader(std::unique_ptr<File> file, PendingResult* result, uint64_t most_bytes)
    : file_(std::move(file)),
      result_(result),
      buffer_size_(BufferSizeFor(most_bytes)),
      storage_(new char[buffer_size_ + kPageSize]) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(storage_.get());
  buffer_ = storage_.get() + (kPageSize - address % kPageSize) % kPageSize;
  file_ended_ = file_ == nullptr;
}

TextReader::~TextReader() { Close(); }

void TextReader::Reopen(std::unique_ptr<File> file) {
  Close();
  file_ = std::move(file);
  file_ended_ = file_ == nullptr;
  text_ended_ = false;
  buffer_offset_ = 0;
  line_ends_ = LineEnds::kCrLf;
  line_ends_known_ = false;
  at_file_start_ = true;
}

void TextReader::Close() {
  if (file_) result_->Record(file_->Close());
  file_.reset();
  file_ended_ = true;
  begin_ = end_ = held_ = 0;
  cr_seen_ = end_of_text_seen_ = Sighting();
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
    held_ = begin_;
    cr_seen_.Shift(keep_from);
    end_of_text_seen_.Shift(keep_from);
  }
  if (end_ == buffer_size_) return false;
  int code = 0;
  std::ptrdiff_t got = file_->Read(buffer_ + end_, buffer_size_ - end_, &code);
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

void TextReader::Sighting::Shift(size_t by) {
  if (from == SIZE_MAX || from < by) {
    *this = Sighting();
    return;
  }
  from -= by;
  at -= by;
  to -= by;
}

size_t TextReader::FindRare(Sighting& seen, char byte, size_t begin, size_t end) {
  if (seen.from > begin || seen.at < begin) seen.from = seen.at = seen.to = begin;
  if (seen.at == seen.to && seen.to < end_) {
    // None so far: the bytes read since are searched.
    seen.at = Find(buffer_ + seen.to, buffer_ + end_, byte) - buffer_;
    seen.to = end_;
  }
  return std::min(seen.at, end);
}

const char* TextReader::FindLineEnd(const char* begin, const char* end) {
  // The byte that ends the lines is searched for on each line; CR in an LF file, and
  // 0x1A in any, are looked for once in what was read.
  const size_t from = begin - buffer_;
  size_t stop;
  if (line_ends_known_ && line_ends_ == LineEnds::kCrLf) {
    stop = Find(begin, end, '\r') - buffer_;
  } else {
    stop = Find(begin, end, '\n') - buffer_;
    stop = FindRare(cr_seen_, '\r', from, stop);
  }
  return buffer_ + FindRare(end_of_text_seen_, kEndOfText, from, stop);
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

std::string_view TextReader::NextLine(size_t limit, std::string* spill) {
  if (!text_ended_ && Fill()) {
    const char* chunk = buffer_ + begin_;
    const char* stop = FindLineEnd(chunk, buffer_ + end_);
    // A byte behind the line end is there too, so consuming the end reads nothing and
    // the line stays where it is.
    if (buffer_ + end_ - stop >= 2 && static_cast<size_t>(stop - chunk) <= limit) {
      begin_ = stop - buffer_;
      if (line_ends_known_ && *stop != kEndOfText) {
        begin_ += 1 + (stop[0] == '\r' && stop[1] == '\n');  // the line end, as consumed
      } else {
        ConsumeLineEnd();
      }
      return std::string_view(chunk, stop - chunk);
    }
  }
  ReadLine(limit, spill);
  return *spill;
}

std::string_view TextReader::TakeWholeLines() {
  if (text_ended_ || !Fill() || !line_ends_known_) return {};
  const size_t text_end = FindRare(end_of_text_seen_, kEndOfText, begin_, end_);
  const size_t whole = WholeLinesEnd(begin_, text_end);
  const std::string_view lines(buffer_ + begin_, whole - begin_);
  begin_ = whole;
  return lines;
}

int64_t TextReader::SkipPastLinesBeginningWith(char first, int64_t count, uint64_t* last) {
  int64_t passed = 0;
  // The first line is passed on its own while its end is still to decide the convention.
  if (!line_ends_known_ && count > 0 && !AtEnd()) {
    if (buffer_[begin_] == first) {
      ++passed;
      if (last) *last = Tell();
    }
    SkipRestOfLine();
  }
  // The skip starts at a line start; each scan takes bytes not looked at before.
  LineState state;
  while (passed < count && !text_ended_ && Fill()) {
    LineStartScan scan =
        ScanLineStarts(buffer_ + begin_, buffer_ + end_, first, count - passed, state, line_ends_);
    passed += scan.found;
    if (last && scan.last) *last = buffer_offset_ + (scan.last - buffer_);
    begin_ = scan.stop - buffer_;
    if (scan.end_of_text) {
      text_ended_ = true;
    } else if (passed == count) {
      SkipRestOfLine();
    }
    state = scan.state;
  }
  return passed;
}

int64_t TextReader::SkipToLineThatMayHold(const std::function<size_t(std::string_view)>& find,
                                          char first, bool* found, uint64_t* last) {
  int64_t passed = 0;
  *found = false;
  while (!text_ended_ && Fill()) {
    if (!line_ends_known_) {
      *found = true;
      return passed;
    }
    const size_t text_end = FindRare(end_of_text_seen_, kEndOfText, begin_, end_);
    if (text_end == begin_) {
      text_ended_ = true;
      break;
    }
    size_t whole = text_end < end_ || file_ended_ ? text_end : WholeLinesEnd(begin_, end_);
    if (whole == begin_) {
      if (ReadMore()) continue;
      if (!file_ended_) {  // one line fills the buffer
        *found = true;
        return passed;
      }
      whole = end_;
    }
    const size_t at = find(std::string_view(buffer_ + begin_, whole - begin_));
    const size_t stop = at == std::string_view::npos ? whole : LineStartOf(begin_, begin_ + at);
    const LineStartScan scan =
        ScanLineStarts(buffer_ + begin_, buffer_ + stop, first, INT64_MAX, LineState(), line_ends_);
    passed += scan.found;
    if (last && scan.last) *last = buffer_offset_ + (scan.last - buffer_);
    begin_ = stop;
    if (at != std::string_view::npos) {
      *found = true;
      return passed;
    }
    if (text_end < end_) text_ended_ = true;
  }
  return passed;
}

size_t TextReader::WholeLinesEnd(size_t from, size_t to) const {
  for (size_t j = to; j-- > from;) {
    if (buffer_[j] == '\n' &&
        (line_ends_ == LineEnds::kLf || (j > from && buffer_[j - 1] == '\r'))) {
      return j + 1;
    }
    if (buffer_[j] == '\r' && j + 1 < to) return j + 1;
  }
  return from;
}

size_t TextReader::LineStartOf(size_t from, size_t at) const {
  for (size_t j = at; j-- > from;) {
    if (buffer_[j] == '\r') return j + 1;
    if (buffer_[j] == '\n' &&
        (line_ends_ == LineEnds::kLf || (j > from && buffer_[j - 1] == '\r'))) {
      return j + 1;
    }
  }
  return from;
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
  if (offset >= buffer_offset_ + held_ && offset <= buffer_offset_ + end_) {
    // Still in the buffer: nothing to read again.
    begin_ = static_cast<size_t>(offset - buffer_offset_);
    at_file_start_ = offset == 0;
    return;
  }
  begin_ = end_ = held_ = static_cast<size_t>(offset % kPageSize);
  buffer_offset_ = offset - begin_;
  cr_seen_ = end_of_text_seen_ = Sighting();
  at_file_start_ = offset == 0;
  if (!file_) return;
  int code = file_->Seek(offset);
  file_ended_ = code != 0;
  result_->Record(code);
}

bool TextReader::LineBeginsAt(uint64_t offset) {
  if (offset < 1) {
    Seek(offset);
    return false;
  }
  // Two bytes before it tell a CR LF end from a bare LF, and the byte at it an LF that
  // belongs to the end before.
  const uint64_t from = offset >= 2 ? offset - 2 : 0;
  const size_t before = static_cast<size_t>(offset - from);
  Seek(from);
  while (end_ - begin_ <= before && ReadMore()) {
  }
  bool begins = false;
  if (end_ - begin_ > before) {
    const char* at = buffer_ + begin_ + before;
    if (at[-1] == '\r') {
      begins = at[0] != '\n';
    } else if (at[-1] == '\n') {
      begins = line_ends_ == LineEnds::kLf || (before == 2 && at[-2] == '\r');
    }
  }
  Seek(offset);
  return begins;
}

}  // namespace plumo
