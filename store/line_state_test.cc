#include "store/line_state.h"

#include <gtest/gtest.h>

#include <string>

namespace plumo {
namespace {

LineState After(std::string_view bytes, LineEnds ends, LineState state = {}) {
  state.Advance(bytes, ends);
  return state;
}

TEST(LineState, LinesBeginAfterTheirConventionsLineEnds) {
  struct Case {
    std::string bytes;
    bool starts_crlf;  // a line begins next, in a CR LF file
    bool starts_lf;    // the same in an LF file
    bool after_cr;
  } cases[] = {
      {"", true, true, false},  // the text's start
      {"a", false, false, false},     {"a\r", true, true, true},  {"a\r\n", true, true, false},
      {"a\n", false, true, false},  // a bare LF is content only in a CR LF file
      {"\n", false, true, false},   // also at the text's start
      {"\r\r\n", true, true, false},  {"\n\r", true, true, true}, {"\r\n\n", false, true, false},
      {"\r\na", false, false, false},
  };
  for (const Case& c : cases) {
    LineState crlf = After(c.bytes, LineEnds::kCrLf);
    LineState lf = After(c.bytes, LineEnds::kLf);
    EXPECT_EQ(crlf.at_line_start, c.starts_crlf) << testing::PrintToString(c.bytes);
    EXPECT_EQ(lf.at_line_start, c.starts_lf) << testing::PrintToString(c.bytes);
    EXPECT_EQ(crlf.after_cr, c.after_cr) << testing::PrintToString(c.bytes);
    EXPECT_EQ(lf.after_cr, c.after_cr) << testing::PrintToString(c.bytes);
  }
}

// A reader hands the state from one buffer to the next: any cut of the bytes must give
// what passing over them one by one gives.
TEST(LineState, AdvancingInPiecesEqualsSteppingEachByte) {
  const char alphabet[] = {'\r', '\n', 'a'};
  for (LineEnds ends : {LineEnds::kCrLf, LineEnds::kLf}) {
    for (int code = 0; code < 3 * 3 * 3 * 3; ++code) {
      std::string bytes;
      for (int rest = code, i = 0; i < 4; ++i, rest /= 3) bytes += alphabet[rest % 3];
      LineState stepped;
      for (char byte : bytes) stepped.Step(byte, ends);
      for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        LineState pieces = After(bytes.substr(cut), ends, After(bytes.substr(0, cut), ends));
        EXPECT_EQ(pieces, stepped) << testing::PrintToString(bytes) << " cut at " << cut;
      }
    }
  }
}

}  // namespace
}  // namespace plumo
