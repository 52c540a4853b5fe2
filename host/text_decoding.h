#ifndef PLUMO_HOST_TEXT_DECODING_H_
#define PLUMO_HOST_TEXT_DECODING_H_

#include <string>
#include <string_view>

namespace plumo {

// A signature's bytes as UTF-8 text with LF line ends, for an answer in JSON, which
// holds only Unicode. Each line is decided on its own, since a store often joins a header
// written in UTF-8 with entries imported from Windows-1252 files: a line of well-formed
// UTF-8 is kept as it is, any other line is read as Windows-1252, every byte a character.
// The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become
// the C1 controls of the same value, as Windows' own MultiByteToWideChar reads them, so
// that no byte is lost and none becomes U+FFFD. CR LF and a lone CR end a line as LF does.
std::string SignatureTextAsUtf8(std::string_view bytes);

// One byte of Windows-1252 as the code point it stands for.
char32_t Windows1252CodePoint(unsigned char byte);

}  // namespace plumo

#endif  // PLUMO_HOST_TEXT_DECODING_H_
