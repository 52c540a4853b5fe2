/*
 * Copies a profile's bytes to the output while setting one key, as a state machine fed with pieces
 * of any size. state_ says where in a line the next byte falls, place_ how far the search for
 * section and key has come. A line's head is held in head_ until TakeHead can classify it; the
 * remainder is copied or skipped, and EndLine closes the line. Finish must follow the last byte,
 * because it writes what is still held back.
 */
#include "store/profile_key_setter.h"

#include <algorithm>

#include "platform/result_codes.h"
#include "store/line_ends.h"
#include "store/profile_scanner.h"

namespace plumo {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

size_t LineEndOffset(std::string_view bytes) {
  auto it = std::find_if(bytes.begin(), bytes.end(), IsLineEnd);
  return static_cast<size_t>(it - bytes.begin());
}

}  // namespace

ProfileKeySetter::ProfileKeySetter(std::string_view section, std::string_view key,
                                   std::string_view value, BufferedOutput& out)
    : section_(section), key_(key), value_(value), out_(out) {}

void ProfileKeySetter::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    switch (state_) {
      case State::kFileStart:
        PutByteOrderMarkPart(&bytes);
        break;
      case State::kBetweenLines:
        // Checked only between lines, because the rest of a line whose value was replaced must
        // still be skipped.
        if (place_ == Place::kDone) {
          out_.Write(bytes);
          return;
        }
        state_ = State::kHead;
        break;
      case State::kHead:
      case State::kHeadFull:
        PutHead(&bytes);
        break;
      case State::kCopyRest:
      case State::kSkipRest:
        PutRest(&bytes);
        break;
      case State::kAfterCr:
        PutLineEnd(&bytes);
        break;
    }
  }
}

// The mark is no part of the first line, and passes first.
void ProfileKeySetter::PutByteOrderMarkPart(std::string_view* bytes) {
  const size_t take = std::min(bytes->size(), kByteOrderMark.size() - head_.size());
  head_.append(bytes->substr(0, take));
  bytes->remove_prefix(take);
  if (head_ == kByteOrderMark) {
    out_.Write(head_);
    head_.clear();
    state_ = State::kBetweenLines;
  } else if (!kByteOrderMark.starts_with(head_)) {
    // Not a mark: its bytes begin the first line.
    std::string start = std::move(head_);
    // PutHead appends to head_, so the held bytes were moved out first. They may contain a line
    // end, as "A\r\n" does, so what PutHead leaves goes back through Put.
    head_.clear();
    state_ = State::kHead;
    std::string_view pending = start;
    PutHead(&pending);
    Put(pending);
  }
}

void ProfileKeySetter::PutHead(std::string_view* bytes) {
  // The head is at its limit; the next byte tells whether the line ends exactly there or runs on.
  if (state_ == State::kHeadFull) {
    TakeHead(IsLineEnd(bytes->front()));
    return;
  }
  const size_t end = LineEndOffset(*bytes);
  const size_t take = std::min(end, kProfileHeadBytes - head_.size());
  head_.append(bytes->substr(0, take));
  bytes->remove_prefix(take);
  if (take == end && !bytes->empty()) {
    TakeHead(true);
  } else if (head_.size() == kProfileHeadBytes) {
    state_ = State::kHeadFull;
  }
}

void ProfileKeySetter::TakeHead(bool complete) {
  ProfileLine line = ClassifyProfileLine(head_, complete);
  const bool is_section = line.kind == ProfileLine::Kind::kSection;
  state_ = State::kCopyRest;
  // The section ends without the key, so the new line goes before this header: setting B=2 in
  // "[Files]\nA=1\n[Other]\n" puts "B=2\n" ahead of "[Other]".
  if (place_ == Place::kInSection && is_section) {
    out_.Write(key_ + "=" + value_);
    out_.Write(line_end_);
    place_ = Place::kDone;
  } else if (place_ == Place::kInSection && line.kind == ProfileLine::Kind::kKey &&
             EqualsIgnoringCase(line.name, key_)) {
    // Keeps the line as spelled up to the value: " Sigs = 1 " set to 2 becomes " Sigs = 2".
    // EndLine still writes the old line end.
    out_.Write(std::string_view(head_).substr(0, line.value_start));
    out_.Write(value_);
    place_ = Place::kDone;
    state_ = State::kSkipRest;
    head_.clear();
    return;
  } else if (place_ == Place::kBeforeSection && is_section &&
             EqualsIgnoringCase(line.name, section_)) {
    place_ = Place::kInSection;
  }
  out_.Write(head_);
  head_.clear();
}

void ProfileKeySetter::PutRest(std::string_view* bytes) {
  const size_t end = LineEndOffset(*bytes);
  if (state_ == State::kCopyRest) out_.Write(bytes->substr(0, end));
  bytes->remove_prefix(end);
  if (bytes->empty()) return;
  if (bytes->front() == '\n') {
    bytes->remove_prefix(1);
    EndLine("\n");
  } else {
    // The CR is held back, since its LF may come only with the next piece.
    bytes->remove_prefix(1);
    state_ = State::kAfterCr;
  }
}

void ProfileKeySetter::PutLineEnd(std::string_view* bytes) {
  if (bytes->front() == '\n') {
    bytes->remove_prefix(1);
    EndLine("\r\n");
  } else {
    // The byte at hand begins the next line, so it is left in place.
    EndLine("\r");
  }
}

void ProfileKeySetter::EndLine(std::string_view line_end) {
  out_.Write(line_end);
  line_end_ = line_end;
  state_ = State::kBetweenLines;
}

void ProfileKeySetter::Finish() {
  switch (state_) {
    case State::kFileStart:
      // The file ended inside what could have been a mark, so the held bytes are its only line.
      if (!head_.empty()) {
        state_ = State::kHead;
        TakeHead(true);
      }
      break;
    case State::kHead:
    case State::kHeadFull:
      TakeHead(true);
      break;
    case State::kAfterCr:
      EndLine("\r");
      break;
    default:
      break;
  }
  state_ = State::kBetweenLines;
  if (place_ == Place::kDone) return;
  // An unfinished last line must be ended first, or the addition would run into it: "[A]\nx=1"
  // becomes "[A]\nx=1\n[Files]\nSigs=2\n".
  if (!out_.ends_line()) out_.Write(line_end_);
  if (place_ == Place::kBeforeSection) out_.Write("[" + section_ + "]" + line_end_);
  out_.Write(key_ + "=" + value_);
  out_.Write(line_end_);
  place_ = Place::kDone;
}

std::ptrdiff_t ProfileKeySetter::Read(char*, size_t, int* code) {
  *code = result_code::kAccessDenied;
  return -1;
}

int ProfileKeySetter::Write(std::string_view data) {
  Put(data);
  return out_.failure();
}

int ProfileKeySetter::Seek(uint64_t) { return result_code::kAccessDenied; }

int ProfileKeySetter::Close() {
  Finish();
  return out_.failure();
}

}  // namespace plumo
