/*
 * Splits a profile into lines in bounded memory and tells sections from keys. NextLine collects a
 * line's head, at most kProfileHeadBytes, and FinishLine passes over the remainder, noting where
 * the last non-blank byte ends. Both draw on one buffer, whose unread part is [begin_, end_); Fill
 * reloads it once that is empty, so pointers into it do not outlast a Fill.
 */
#include "store/profile_scanner.h"

#include <cstring>

#include "platform/result_codes.h"
#include "store/line_ends.h"

namespace plumo {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A lookup reads a few lines: a small buffer does.
constexpr size_t kBufferSize = 4096;

// ASCII letters only, so the bytes of other UTF-8 characters compare exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The first CR or LF in [begin, end), or end.
const char* FindProfileLineEnd(const char* begin, const char* end) {
  const void* cr = std::memchr(begin, '\r', end - begin);
  const char* limit = cr ? static_cast<const char*>(cr) : end;
  // Searched only up to the CR, so that the earlier of the two is returned.
  const void* lf = std::memchr(begin, '\n', limit - begin);
  return lf ? static_cast<const char*>(lf) : limit;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

ProfileLine ClassifyProfileLine(std::string_view head, bool complete) {
  size_t start = 0;
  while (start < head.size() && IsBlank(head[start])) ++start;
  std::string_view line = head.substr(start);
  ProfileLine result;
  if (line.empty()) return result;
  if (line.front() == '[') {
    size_t close = line.find(']');
    // Without a ']' in the head the line is neither section nor key, even if it holds a '='.
    if (close == std::string_view::npos) return result;
    result.kind = ProfileLine::Kind::kSection;
    result.name = line.substr(1, close - 1);
    return result;
  }
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return result;
  // An offset into `head`, not `line`: in a line of two blanks and "Sigs = 2", start is 2 and
  // equals 5, which gives 8, and skipping the blank there gives 9.
  size_t value_start = start + equals + 1;
  while (value_start < head.size() && IsBlank(head[value_start])) ++value_start;
  // The line runs on past this head, which may hold too little of a value that starts so late, or
  // only the blanks before it.
  if (!complete && value_start > kLatestValueStart) return result;
  result.kind = ProfileLine::Kind::kKey;
  result.name = TrimBlanks(line.substr(0, equals));
  result.value_start = value_start;
  return result;
}

ProfileScanner::ProfileScanner(File* file, int* failure)
    : file_(file), failure_(failure), buffer_(new char[kBufferSize]) {
  ended_ = file_ == nullptr;
}

bool ProfileScanner::Fill() {
  if (begin_ < end_) return true;
  if (ended_) return false;
  begin_ = end_ = 0;
  if (!ReadInto(0)) return false;
  if (at_file_start_) SkipByteOrderMark();
  // The mark may be all that was read. at_file_start_ is false by now, so this recurses at most
  // once.
  return begin_ < end_ || Fill();
}

bool ProfileScanner::ReadInto(size_t offset) {
  int code = 0;
  std::ptrdiff_t got = file_->Read(buffer_.get() + offset, kBufferSize - offset, &code);
  if (got <= 0) {
    // The first failure is kept, and one that came without a code gets kDiskRead, so that it does
    // not pass for the end of the file.
    if (got < 0 && *failure_ == 0) *failure_ = code ? code : result_code::kDiskRead;
    ended_ = true;
    return false;
  }
  end_ = offset + static_cast<size_t>(got);
  return true;
}

void ProfileScanner::SkipByteOrderMark() {
  at_file_start_ = false;
  // One read may return less than the whole mark, so reading goes on while the bytes so far match
  // its start.
  while (end_ < kByteOrderMark.size() &&
         kByteOrderMark.starts_with(std::string_view(buffer_.get(), end_)) && ReadInto(end_)) {
  }
  if (std::string_view(buffer_.get(), end_).starts_with(kByteOrderMark)) {
    begin_ = kByteOrderMark.size();
  }
}

// A piece of blanks alone changes nothing, which keeps trailing blanks out: "ab " at offset 0
// records 2, then " c" at 3 records 5.
void ProfileScanner::Track(std::string_view bytes, uint64_t offset) {
  for (size_t i = bytes.size(); i > 0; --i) {
    if (!IsBlank(bytes[i - 1])) {
      rest_.significant_end = offset + i;
      rest_.last_significant = bytes[i - 1];
      return;
    }
  }
}

void ProfileScanner::SkipLineEnd() {
  if (!Fill()) return;
  char first = buffer_[begin_];
  if (first != '\r' && first != '\n') return;
  ++begin_;
  // CR and LF may fall into different buffers, hence the Fill between them.
  if (first == '\r' && Fill() && buffer_[begin_] == '\n') ++begin_;
}

bool ProfileScanner::NextLine() {
  if (!finished_) FinishLine();
  head_.clear();
  rest_ = LineRest{};
  length_ = 0;
  complete_ = false;
  if (!Fill()) return false;
  finished_ = false;
  while (head_.size() < kProfileHeadBytes && Fill()) {
    const char* chunk = buffer_.get() + begin_;
    const char* stop = FindProfileLineEnd(chunk, buffer_.get() + end_);
    size_t take = std::min<size_t>(stop - chunk, kProfileHeadBytes - head_.size());
    head_.append(chunk, take);
    begin_ += take;
    if (begin_ < end_ && (buffer_[begin_] == '\r' || buffer_[begin_] == '\n')) {
      complete_ = true;
      break;
    }
  }
  // A head that stopped at its limit is still complete if the line or the file ends right there.
  if (!complete_ && (!Fill() || buffer_[begin_] == '\r' || buffer_[begin_] == '\n')) {
    complete_ = true;
  }
  Track(head_, 0);
  length_ = head_.size();
  return true;
}

// Callers may skip this, as NextLine then does it for them; a second call returns the same result
// without reading.
LineRest ProfileScanner::FinishLine() {
  if (finished_) return rest_;
  finished_ = true;
  while (Fill()) {
    const char* chunk = buffer_.get() + begin_;
    const char* end = buffer_.get() + end_;
    const char* stop = FindProfileLineEnd(chunk, end);
    std::string_view piece(chunk, stop - chunk);
    Track(piece, length_);
    length_ += piece.size();
    begin_ += piece.size();
    if (stop != end) break;
  }
  SkipLineEnd();
  return rest_;
}

}  // namespace plumo
