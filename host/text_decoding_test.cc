/*
 * Checks the decoding of signature bytes from three sides: chosen lines with their expected text,
 * the 32 bytes where Windows-1252 and Latin-1 part, and a sweep over the byte values that looks at
 * properties of the result rather than at a table.
 */
#include "host/text_decoding.h"

#include <gtest/gtest.h>

#include <string>

#include "store/utf8.h"

namespace plumo {
namespace {

struct DecodingCase {
  const char* name;
  // A std::string, since the last case holds a NUL, at which a plain C string would end.
  std::string bytes;
  std::string text;
};

TEST(SignatureTextAsUtf8Test, KeepsUtf8AndReadsEveryOtherLineAsWindows1252) {
  // One bad sequence turns its whole line over to Windows-1252: in the cut one, E2 becomes U+00E2
  // and 82 becomes U+201A.
  const DecodingCase cases[] = {
      {"empty", "", ""},
      {"ascii", "-- \nJane Doe\n", "-- \nJane Doe\n"},
      {"utf-8", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82", "Café € 🙂"},
      {"latin letters in 1252", "Caf\xE9 na\xEFve", "Café naïve"},
      {"a lead byte without its continuation", "\xC3(", "Ã("},
      {"an overlong form", "\xC0\xAF", "À¯"},
      {"a surrogate in utf-8 form", "\xED\xA0\x80", "í\u00A0€"},
      {"a cut sequence at the end", "x\xE2\x82", "xâ‚"},
      {"each line decided alone", "Caf\xC3\xA9\nCaf\xE9\n", "Café\nCafé\n"},
      {"cr lf", "a\r\nb\r\n", "a\nb\n"},
      {"lone cr", "a\rb", "a\nb"},
      {"cr lf in a 1252 line", "\x93quoted\x94\r\n", "“quoted”\n"},
      {"controls and nul stay", std::string("a\tb\0c", 5), std::string("a\tb\0c", 5)},
  };
  for (const DecodingCase& c : cases) {
    EXPECT_EQ(SignatureTextAsUtf8(c.bytes), c.text) << c.name;
  }
}

TEST(SignatureTextAsUtf8Test, ReadsEveryByteWhereWindows1252DiffersFromLatin1) {
  // The undefined five are C1 controls, as MultiByteToWideChar gives them.
  const char* const expected[32] = {"€",      "\u0081", "‚", "ƒ", "„", "…",      "†", "‡",
                                    "ˆ",      "‰",      "Š", "‹", "Œ", "\u008D", "Ž", "\u008F",
                                    "\u0090", "‘",      "’", "“", "”", "•",      "–", "—",
                                    "˜",      "™",      "š", "›", "œ", "\u009D", "ž", "Ÿ"};
  for (int byte = 0x80; byte < 0xA0; ++byte) {
    EXPECT_EQ(SignatureTextAsUtf8(std::string(1, static_cast<char>(byte))), expected[byte - 0x80])
        << std::hex << byte;
  }
}

TEST(SignatureTextAsUtf8Test, GivesEveryByteOneCharacterAndNoneIsLost) {
  for (int byte = 0; byte < 0x100; ++byte) {
    if (byte == '\r' || byte == '\n') continue;
    // A byte of 0x80 and above cannot stand alone in UTF-8, so the line is read as 1252.
    const std::string text = SignatureTextAsUtf8(std::string(1, static_cast<char>(byte)));
    EXPECT_TRUE(IsWellFormedUtf8(text)) << byte;
    // The character's length in bytes equals the whole text's, so there is exactly one.
    EXPECT_EQ(CharacterLength(text), text.size()) << byte;
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << byte;
    // The bytes left out here are those the table in the test above covers.
    if (byte < 0x80 || byte >= 0xA0) {
      EXPECT_EQ(Windows1252CodePoint(static_cast<unsigned char>(byte)),
                static_cast<char32_t>(byte));
    }
  }
  // Neither byte can begin a UTF-8 character, so the line is read as Windows-1252, where both keep
  // their values as code points.
  EXPECT_EQ(SignatureTextAsUtf8("\xFF\xA0"), "ÿ\u00A0");
}

}  // namespace
}  // namespace plumo
