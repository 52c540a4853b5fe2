#ifndef PLUMO_STORE_UTF8_H_
#define PLUMO_STORE_UTF8_H_

#include <cstddef>
#include <string_view>

namespace plumo {

// Length limits count characters: a well-formed UTF-8 multibyte sequence is one
// character, any other byte is one character. Bytes are never changed.

// The byte length of the character at the start of `text` (1 to 4); 1 when empty.
size_t CharacterLength(std::string_view text);

// How many bytes at the end of `text` (0 to 3) may begin a well-formed multibyte
// sequence whose remaining bytes are not there yet.
size_t CutSequenceTail(std::string_view text);

// The byte length of the first `max_characters` characters of `text`, or of all of it.
// *characters, when given, receives how many characters that is.
size_t PrefixLength(std::string_view text, size_t max_characters, size_t* characters = nullptr);

// Whether every byte of `text` is ASCII (below 0x80).
bool IsAscii(std::string_view text);

// Whether every byte of `text` is ASCII or part of a well-formed multibyte sequence.
bool IsWellFormedUtf8(std::string_view text);

}  // namespace plumo

#endif  // PLUMO_STORE_UTF8_H_
