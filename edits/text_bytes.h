#ifndef PLUMO_EDITS_TEXT_BYTES_H_
#define PLUMO_EDITS_TEXT_BYTES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plumo {

// Whether bytes a user gives are text the store can hold, and in which encoding.
//
// Text holds no NUL byte, no control byte (DEL among them) but tab, line ends, form
// feed, backspace (fortune files overstrike with it), escape (terminal colours) and 0x1A
// (refused by the line's own judge), and starts with no UTF-16 or UTF-32 byte-order mark: a
// program, UTF-16 and other binary files fail on their first bytes.

// Why an input is no text: its first sign, which messages word for whoever reads them.
struct NoText {
  enum class Kind { kByteOrderMark, kControlByte };
  Kind kind = Kind::kControlByte;
  unsigned char byte = 0;  // kControlByte: the byte, 0 for NUL
  uint64_t at = 0;         // kControlByte: its place in the input, from 1
};

// Why `head`, the first bytes of an input, is no text; nullopt when it may be.
std::optional<NoText> NoTextByItsStart(std::string_view head);
// Why `bytes`, which start at `offset` of their input, are no text; nullopt when they are.
// *controls, when given, is set to whether they may hold a control byte other than CR
// and LF: false only where they hold none.
std::optional<NoText> NoTextWithin(std::string_view bytes, uint64_t offset,
                                   bool* controls = nullptr);

enum class TextEncoding {
  kAscii,       // no byte beyond ASCII: fits any store
  kUtf8,        // beyond ASCII, and all of it well-formed UTF-8
  kSingleByte,  // bytes that are no UTF-8: a code page such as Latin-1 or Windows-1252
};

// The encoding of text given in pieces, cut anywhere.
class EncodingScan {
 public:
  void Add(std::string_view piece);
  TextEncoding encoding() const;

 private:
  std::string tail_;  // the start of a multibyte sequence cut by the end of a piece
  bool beyond_ascii_ = false;
  bool malformed_ = false;
};

// Whether text in `imported` added to a store in `stored` mixes UTF-8 with a code page.
bool EncodingsDiffer(TextEncoding stored, TextEncoding imported);

}  // namespace plumo

#endif  // PLUMO_EDITS_TEXT_BYTES_H_
