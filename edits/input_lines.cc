#include "edits/input_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/result_codes.h"
#include "platform/string_file.h"
#include "store/line_ends.h"

namespace plumo {

namespace {

constexpr size_t kBufferSize = 64 * 1024;

// Sixteen bytes as one value, compared all at once by the compiler's vector extension.
using SixteenBytes = unsigned char __attribute__((vector_size(16)));

}  // namespace

// Lines are short: a call into the library for each costs more than the search, done
// here sixteen bytes at a time.
const char* FirstLineEnd(const char* from, const char* end) {
  for (; end - from >= 16; from += 16) {
    SixteenBytes sixteen;
    std::memcpy(&sixteen, from, sizeof sixteen);
    const auto found = (sixteen == '\n') | (sixteen == '\r');
    uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    // The first byte is the lowest on the little-endian systems built for.
    if (halves[0]) return from + std::countr_zero(halves[0]) / 8;
    if (halves[1]) return from + 8 + std::countr_zero(halves[1]) / 8;
  }
  return std::find_if(from, end, [](char c) { return c == '\n' || c == '\r'; });
}

InputLines::InputLines(File* file) : file_(file), buffer_(kBufferSize) { ended_ = file == nullptr; }

bool InputLines::Fill() {
  if (begin_ < end_) return true;
  if (ended_) return false;
  begin_ = end_ = 0;
  int code = 0;
  std::ptrdiff_t got = file_->Read(buffer_.data(), buffer_.size(), &code);
  if (got <= 0) {
    if (got < 0) failure_ = code ? code : result_code::kDiskRead;
    ended_ = true;
    return false;
  }
  end_ = static_cast<size_t>(got);
  const std::string_view read(buffer_.data(), end_);
  if (!no_text_ && offset_ == 0) no_text_ = NoTextByItsStart(read);
  buffer_controls_ = true;
  if (!no_text_) no_text_ = NoTextWithin(read, offset_, &buffer_controls_);
  encoding_.Add(read);
  offset_ += end_;
  return true;
}

bool InputLines::Next(std::string* line) {
  line->clear();
  if (!Fill()) return false;
  if (at_start_) {
    at_start_ = false;
    // The mark may be cut across reads only in inputs of a few bytes per read; such
    // inputs keep it.
    std::string_view head(buffer_.data() + begin_, end_ - begin_);
    if (head.starts_with(kByteOrderMark)) begin_ += kByteOrderMark.size();
    if (!Fill()) return false;
  }
  ++number_;
  line_controls_ = false;
  while (Fill()) {
    line_controls_ = line_controls_ || buffer_controls_;
    const char* chunk = buffer_.data() + begin_;
    const char* end = buffer_.data() + end_;
    const char* stop = buffer_.data() + FindLineEnd();
    size_t room = kLongestInputLine + 1 - std::min(line->size(), kLongestInputLine + 1);
    line->append(chunk, std::min<size_t>(stop - chunk, room));
    begin_ += stop - chunk;
    if (stop == end) continue;
    char first = *stop;
    ++begin_;
    if (first == '\r' && Fill() && buffer_[begin_] == '\n') ++begin_;
    return true;
  }
  return true;
}

bool InputLines::NextView(std::string_view* line) {
  if (!at_start_ && begin_ < end_) {
    const size_t stop = FindLineEnd();
    // A CR last in the buffer may have its LF in the next read.
    if (stop + 1 < end_ && stop - begin_ <= kLongestInputLine) {
      *line = std::string_view(buffer_.data() + begin_, stop - begin_);
      begin_ = stop + 1;
      if (buffer_[stop] == '\r' && buffer_[begin_] == '\n') ++begin_;
      ++number_;
      line_controls_ = buffer_controls_;
      return true;
    }
  }
  const bool got = Next(&carried_);
  *line = carried_;
  return got;
}

std::string_view InputLines::Unread() const {
  if (at_start_) return {};
  return std::string_view(buffer_.data() + begin_, end_ - begin_);
}

size_t InputLines::FindLineEnd() {
  const char* data = buffer_.data();
  return FirstLineEnd(data + begin_, data + end_) - data;
}

std::vector<std::string> SplitInputLines(std::string_view text) {
  StringFile file(StringFile::Borrowed(), text);
  InputLines input(&file);
  std::vector<std::string> lines;
  std::string line;
  while (input.Next(&line)) lines.push_back(line);
  return lines;
}

}  // namespace plumo
