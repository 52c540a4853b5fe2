#ifndef PLUMO_STORE_PROFILE_SCANNER_H_
#define PLUMO_STORE_PROFILE_SCANNER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace plumo {

// Profile files are read the way the Windows profile functions read them: a line ends
// at CR, LF or CR LF. Each line's first kProfileHeadBytes bytes are enough to tell what
// it is, and hold a key's value up to kLongestProfileValue characters (of at most four
// bytes each) when it begins by kLatestValueStart.
inline constexpr size_t kLongestProfileValue = 4096;
inline constexpr size_t kLatestValueStart = 3072;
inline constexpr size_t kProfileHeadBytes = kLatestValueStart + 4 * kLongestProfileValue;

// What a profile line is, from its head.
struct ProfileLine {
  enum class Kind { kOther, kSection, kKey };
  Kind kind = Kind::kOther;
  std::string_view name;   // the section name, or the key name without blanks around it
  size_t value_start = 0;  // for a key: where its value begins, blanks after '=' skipped
};

// `complete`: the head holds the whole line. A key whose value begins too far into a
// longer line counts as no key, so reading and writing agree on every line.
ProfileLine ClassifyProfileLine(std::string_view head, bool complete);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// What the rest of a line held, past its head.
struct LineRest {
  uint64_t significant_end = 0;  // offset just past the line's last byte that is not a blank
  char last_significant = 0;
};

// Reads a profile file one line at a time, in constant memory.
class ProfileScanner {
 public:
  // A read failure goes to *failure and ends the file, so there is only ever one; a
  // plain int keeps it, since there is no later failure that could hide it.
  ProfileScanner(File* file, int* failure);

  // Reads the next line's head; false at the end of the file.
  bool NextLine();
  const std::string& head() const { return head_; }
  bool complete() const { return complete_; }
  // Consumes the rest of the line and its end.
  LineRest FinishLine();

 private:
  bool Fill();
  // Reads behind the first `offset` bytes of the buffer; false at the end or on failure.
  bool ReadInto(size_t offset);
  // Passes over a byte-order mark at the start of the file: it is no part of the text.
  void SkipByteOrderMark();
  // Consumes the line end at the read position, if there is one.
  void SkipLineEnd();
  void Track(std::string_view bytes, uint64_t offset);

  File* file_;
  int* failure_;
  std::unique_ptr<char[]> buffer_;  // not cleared: only what was read is used
  size_t begin_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
  bool at_file_start_ = true;
  std::string head_;
  bool complete_ = false;
  bool finished_ = true;
  uint64_t length_ = 0;
  LineRest rest_;
};

}  // namespace plumo

#endif  // PLUMO_STORE_PROFILE_SCANNER_H_
