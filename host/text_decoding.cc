/*
 * Turns bytes of mixed encoding into UTF-8, one line at a time. SignatureTextAsUtf8 cuts the input
 * at its line ends and hands each line to AppendLine, which copies it whole or sends its bytes one
 * by one through Windows1252CodePoint and AppendUtf8 onto the same output string.
 */
#include "host/text_decoding.h"

#include <array>

#include "store/utf8.h"

namespace plumo {
namespace {

// 0x80 to 0x9F, where Windows-1252 differs from Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are the most it writes, which is enough as Windows-1252 reaches no higher than
// 0x2122: 0x20AC gives E2 82 AC.
void AppendUtf8(char32_t code_point, std::string* out) {
  if (code_point < 0x80) {
    *out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out += static_cast<char>(0xC0 | (code_point >> 6));
    *out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (code_point >> 12));
    *out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

void AppendLine(std::string_view line, std::string* out) {
  if (IsWellFormedUtf8(line)) {
    *out += line;
    return;
  }
  for (char c : line) AppendUtf8(Windows1252CodePoint(static_cast<unsigned char>(c)), out);
}

}  // namespace

char32_t Windows1252CodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

std::string SignatureTextAsUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const size_t end = bytes.find_first_of("\r\n");
    AppendLine(bytes.substr(0, end), &out);
    // The last line had no end of its own, so none is added.
    if (end == std::string_view::npos) break;
    out += '\n';
    // The size is tested first, as a CR may be the very last byte.
    const bool cr_lf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
    bytes.remove_prefix(end + (cr_lf ? 2 : 1));
  }
  return out;
}

}  // namespace plumo
