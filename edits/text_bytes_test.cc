#include "edits/text_bytes.h"

#include <gtest/gtest.h>

#include "edits/input_lines.h"
#include "edits/messages.h"
#include "platform/fake_platform.h"

namespace plumo {
namespace {

TEST(TextBytes, WhatIsNoTextIsToldWithWhereAndWhy) {
  const struct {
    std::string bytes;
    std::string reason;  // a part of it; empty: text
  } cases[] = {
      {"plain\r\nlines\tand\fpages\n", ""},
      {"_\bu_\bn_\bd_\be_\br \x1B[1mbold\x1B[0m\n", ""},
      {"caf\xE9 and caf\xC3\xA9\n", ""},
      {std::string("\x7F"
                   "ELF\x02\x01\x01\0",
                   8),
       "the control byte 0x7F at byte 1"},
      {std::string("two\0", 4), "a NUL byte at byte 4"},
      {std::string("o\0n\0e\0", 6), "a NUL byte at byte 2"},
      {"\xFF\xFE"
       "o",
       "UTF-16 or UTF-32 byte-order mark"},
      {"\xFE\xFF"
       "o",
       "UTF-16 or UTF-32 byte-order mark"},
      {"ring \x07", "the control byte 0x07 at byte 6"},
      {"\x0B", "the control byte 0x0B at byte 1"},
      {"rub\x7Fout\n", "the control byte 0x7F at byte 4"},
  };
  FakePlatform platform;
  for (const auto& c : cases) {
    // Read in small pieces: a reason is found in any of them, at its place in the input.
    for (size_t piece : {1, 3, 4096}) {
      platform.files["f"] = c.bytes;
      platform.read_piece_size = piece;
      int code = 0;
      auto file = platform.OpenForReading("f", &code);
      InputLines input(file.get());
      std::string line;
      while (input.Next(&line)) {
      }
      if (c.reason.empty()) {
        EXPECT_FALSE(input.no_text()) << c.bytes << ": " << message::NotText(*input.no_text());
        continue;
      }
      if (piece == 1 && c.reason.ends_with("mark")) continue;  // a mark cut in two
      ASSERT_TRUE(input.no_text()) << c.bytes << " in pieces of " << piece;
      const std::string reason = message::NotText(*input.no_text());
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
}

// Bytes are looked at many at a time: a byte is told wherever it falls in a stretch, or
// in the few bytes behind the last one, and neighbours with the high bit set, which the
// word's arithmetic must not carry into it, leave it as it is.
TEST(TextBytes, EachByteIsJudgedWhereverItFalls) {
  const std::string text_controls = "\t\n\f\r\b\x1A\x1B";
  for (int value = 0; value < 0x100; ++value) {
    const char byte = static_cast<char>(value);
    const bool foreign =
        (value < 0x20 || value == 0x7F) && text_controls.find(byte) == std::string::npos;
    for (char filler : {'a', '\xFF', '\x80', '\x20'}) {
      for (size_t at = 0; at < 75; ++at) {
        std::string bytes(75, filler);
        bytes[at] = byte;
        const std::optional<NoText> why = NoTextWithin(bytes, 100);
        ASSERT_EQ(why.has_value(), foreign) << value << " at " << at;
        if (foreign) {
          EXPECT_EQ(why->byte, static_cast<unsigned char>(value));
          EXPECT_EQ(why->at, 101 + at) << value;
        }
      }
    }
  }
}

TEST(TextBytes, TheEncodingOfTextCutAnywhere) {
  const struct {
    std::string text;
    TextEncoding encoding;
  } cases[] = {
      {"", TextEncoding::kAscii},
      {"plain", TextEncoding::kAscii},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", TextEncoding::kUtf8},
      {"caf\xE9", TextEncoding::kSingleByte},
      {"caf\xC3", TextEncoding::kSingleByte},  // a sequence the text never ends
      {"\xC3\xA9 then \xE9", TextEncoding::kSingleByte},
  };
  for (const auto& c : cases) {
    for (size_t piece = 1; piece <= 5; ++piece) {
      EncodingScan scan;
      for (size_t at = 0; at < c.text.size(); at += piece) scan.Add(c.text.substr(at, piece));
      EXPECT_EQ(scan.encoding(), c.encoding) << c.text << " in pieces of " << piece;
    }
  }
  EXPECT_TRUE(EncodingsDiffer(TextEncoding::kUtf8, TextEncoding::kSingleByte));
  EXPECT_TRUE(EncodingsDiffer(TextEncoding::kSingleByte, TextEncoding::kUtf8));
  EXPECT_FALSE(EncodingsDiffer(TextEncoding::kAscii, TextEncoding::kSingleByte));
  EXPECT_FALSE(EncodingsDiffer(TextEncoding::kUtf8, TextEncoding::kAscii));
  EXPECT_FALSE(EncodingsDiffer(TextEncoding::kUtf8, TextEncoding::kUtf8));
}

}  // namespace
}  // namespace plumo
