/*
 * Holds every scan to one rule for which lines count. Hand-written cases fix the stop, count and
 * state, and a second table fixes the last line counted; both run over a byte-by-byte model, the
 * plain scan, the chosen scan and, where the processor has one, the vector scan. Generated texts
 * then compare the scans with each other: the plain scan must equal the model, and the vector scan
 * must equal the plain one. These comparisons also cut each text in two and pass the state across
 * the cut, as a caller that scans range by range does.
 */
#include "store/line_start_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace plumo {
namespace {

// More lines than a text here can hold, so the scan goes on to a 0x1A or the end.
constexpr int64_t kAll = INT64_MAX;

// The rule written out byte by byte, to check both scans against.
LineStartScan ScanByteByByte(const char* begin, const char* end, char first, int64_t count,
                             LineState state, LineEnds ends) {
  int64_t found = 0;
  const char* last = nullptr;
  // Returns before a byte is looked at, so a 0x1A at `begin` is not reported when no line is
  // wanted.
  if (count <= 0) return {begin, 0, false, state};
  // The state steps over a byte only after both checks on it, so at each return it covers the
  // bytes in front of the stop and not the one there: "a\r;" stops at 2 with a line start after a
  // CR.
  for (const char* p = begin; p < end; state.Step(*p++, ends)) {
    if (*p == 0x1A) return {p, found, true, state, last};
    if (*p == first && state.at_line_start) {
      // Set before the count is compared, so that the count-th line is both `stop` and `last`.
      last = p;
      if (++found == count) return {p, found, false, state, last};
    }
  }
  return {end, found, false, state, last};
}

struct Scanner {
  const char* name;
  LineStartScanner scan;
};

// The scans the tables run over. The vector scan joins only when there is one, so the tables still
// check the others without it.
std::vector<Scanner> Scanners() {
  std::vector<Scanner> scanners = {{"byte by byte", ScanByteByByte},
                                   {"scalar", ScanLineStartsScalar},
                                   {"chosen", ScanLineStarts}};
  if (LineStartScanner vector = VectorLineStartScanner()) scanners.push_back({"vector", vector});
  return scanners;
}

// Gives places as offsets from `text`, which must be the start of the range scanned. A null `last`
// is left out, since it has no offset.
std::string Describe(const LineStartScan& scan, const char* text) {
  return "stop " + std::to_string(scan.stop - text) + ", found " + std::to_string(scan.found) +
         (scan.end_of_text ? ", end of text" : "") + ", state {" +
         std::to_string(scan.state.at_line_start) + ", " + std::to_string(scan.state.after_cr) +
         "}" + (scan.last ? ", last at " + std::to_string(scan.last - text) : "");
}

// The text at `offset` bytes past a 64-byte boundary, in memory of exactly its size so
// that a read past its end is caught under AddressSanitizer.
class PlacedText {
 public:
  PlacedText(const std::string& text, size_t offset)
      : memory_(new char[offset + text.size() + 64]), size_(text.size()) {
    char* base = memory_.get();
    // Moves up to the next multiple of 64, at most 63 bytes, for which the allocation has room.
    // The outer remainder leaves an aligned address where it is: 16 past a boundary moves by 48, 0
    // past it by 64 % 64 = 0.
    base += (64 - reinterpret_cast<uintptr_t>(base) % 64) % 64;
    begin_ = base + offset;
    std::memcpy(begin_, text.data(), text.size());
  }
  const char* begin() const { return begin_; }
  const char* end() const { return begin_ + size_; }

 private:
  std::unique_ptr<char[]> memory_;
  // Points into memory_, which owns the bytes, so pointers from begin() and end() last only as
  // long as this object.
  char* begin_;
  size_t size_;
};

TEST(LineStartScan, FindsLinesBeginningWithAByte) {
  const LineState start;
  const LineState mid_line = {false, false};
  const LineState after_cr = {true, true};
  const LineEnds crlf = LineEnds::kCrLf;
  const LineEnds lf = LineEnds::kLf;
  // Before "\r\n;" this puts the CR at 62 and the LF at 63, so the line begins with the first byte
  // of the second step. With 63 bytes the CR is the last byte of one step and the LF the first of
  // the next.
  const std::string x62(62, 'x');
  const std::string x63(63, 'x');
  struct Case {
    std::string text;
    LineState before;
    LineEnds ends;
    char first;
    int64_t count;
    size_t stop;
    int64_t found;
    bool end_of_text;
    LineState after;
  } cases[] = {
      {"", start, crlf, ';', 1, 0, 0, false, start},
      {";", start, crlf, ';', 1, 0, 1, false, start},
      {";", start, crlf, ';', 0, 0, 0, false, start},
      {";", mid_line, crlf, ';', 1, 1, 0, false, mid_line},
      // The state is taken as it is, even one no text leads to.
      {";", {false, true}, crlf, ';', 1, 1, 0, false, mid_line},
      {"\n;", {false, true}, crlf, ';', 1, 1, 1, false, start},
      {"a;", start, crlf, ';', 1, 2, 0, false, mid_line},
      {"a\r;", start, crlf, ';', 1, 2, 1, false, after_cr},
      {"a\r\n;", start, crlf, ';', 1, 3, 1, false, start},
      {"a\r\r\n;", start, crlf, ';', 1, 4, 1, false, start},
      // A bare LF is content in a CR LF file, and ends a line in an LF file.
      {"a\n;", start, crlf, ';', 1, 3, 0, false, mid_line},
      {"a\n;", start, lf, ';', 1, 2, 1, false, start},
      {"\n;", start, crlf, ';', 1, 2, 0, false, mid_line},
      {"\n;", start, lf, ';', 1, 1, 1, false, start},
      {"\n;", after_cr, crlf, ';', 1, 1, 1, false, start},  // a CR LF cut in two
      {"a\r\n\n;", start, crlf, ';', 1, 5, 0, false, mid_line},
      {"a\r\n\n;", start, lf, ';', 1, 4, 1, false, start},
      {";\r\n;\r\n;", start, crlf, ';', 2, 3, 2, false, start},
      {";\r\n;", start, crlf, ';', 5, 4, 2, false, mid_line},
      {";\r\n;\n;", start, lf, ';', kAll, 6, 3, false, mid_line},
      {";;;\r", start, crlf, ';', kAll, 4, 1, false, after_cr},
      // 0x1A ends the text, even where it begins a line.
      {";\x1A\r\n;", start, crlf, ';', 2, 1, 1, true, mid_line},
      {"\x1A;", start, crlf, ';', 1, 0, 0, true, start},
      {"a\r\x1A", start, crlf, ';', 1, 2, 0, true, after_cr},
      // A zero searched for: the vector scan's padding behind the range is no line.
      {std::string("a\r\0", 3), start, crlf, '\0', 1, 2, 1, false, after_cr},
      {"a\r", start, crlf, '\0', 1, 2, 0, false, after_cr},
      {x63 + "x\r", start, crlf, '\0', 1, 65, 0, false, after_cr},
      // Line ends across the 64-byte steps of the vector scan.
      {x62 + "\r\n;", start, crlf, ';', 1, 64, 1, false, start},
      {x63 + "\r\n;", start, crlf, ';', 1, 65, 1, false, start},
      {x63 + "\n;", start, crlf, ';', 1, 65, 0, false, mid_line},
      {x63 + "\n;", start, lf, ';', 1, 64, 1, false, start},
      {";" + x62 + "\x1A;", start, crlf, ';', 2, 63, 1, true, mid_line},
      {";" + x63 + "\x1A", start, crlf, ';', 2, 64, 1, true, mid_line},
      {x63 + "\r" + x63 + "\r" + x63 + "\r;", start, crlf, ';', kAll, 193, 1, false, mid_line},
  };
  for (const Case& c : cases) {
    for (const Scanner& scanner : Scanners()) {
      const char* text = c.text.data();
      LineStartScan got =
          scanner.scan(text, text + c.text.size(), c.first, c.count, c.before, c.ends);
      // Describe prints `last` when it is set, and the expected result has none.
      got.last = nullptr;  // looked at in the next test
      LineStartScan expected = {text + c.stop, c.found, c.end_of_text, c.after};
      EXPECT_EQ(Describe(got, text), Describe(expected, text))
          << scanner.name << " scan of " << testing::PrintToString(c.text) << " for "
          << testing::PrintToString(c.first) << (c.ends == lf ? " in an LF file" : "");
    }
  }
}

TEST(LineStartScan, NotesTheLastLineCounted) {
  // Longer than a step, so that at least one whole step without a line start can follow a counted
  // line; `last` must survive it.
  const std::string x70(70, 'x');
  struct Case {
    std::string text;
    int64_t count;
    std::optional<size_t> last;
  } cases[] = {
      {"", kAll, std::nullopt},
      {"a;\r\n", kAll, std::nullopt},
      {";", kAll, 0},
      {";\r\n;\r\n;x", kAll, 6},
      {";\r\n;\r\n;x", 2, 3},                     // the count-th line, where the scan stops
      {";\r\n;\x1A\r\n;", kAll, 3},               // none behind the end of the text
      {";\r\n" + x70 + "\r\n;" + x70, kAll, 75},  // a step without lines after it
      {";\r\n;" + x70 + "\r\n;\r\n", kAll, 76},
  };
  for (const Case& c : cases) {
    for (const Scanner& scanner : Scanners()) {
      // The steps begin at the range's first byte wherever it lies, so the offset changes the
      // alignment of the loads and not which bytes share a step.
      for (size_t offset : {0, 1, 63}) {
        PlacedText placed(c.text, offset);
        LineStartScan got =
            scanner.scan(placed.begin(), placed.end(), ';', c.count, {}, LineEnds::kCrLf);
        std::optional<size_t> last;
        if (got.last) last = got.last - placed.begin();
        EXPECT_EQ(last, c.last) << scanner.name << " scan of " << testing::PrintToString(c.text)
                                << " at offset " << offset;
      }
    }
  }
}

// Scans the text as a reader does, in two ranges cut at `cut`.
LineStartScan ScanInTwo(LineStartScanner scan, const char* begin, const char* cut, const char* end,
                        char first, int64_t count, LineEnds ends) {
  LineStartScan head = scan(begin, cut, first, count, LineState(), ends);
  // Only a head that ran up to the cut with lines still wanted goes on. Otherwise the scan is
  // over, and a tail would count lines behind its stop.
  if (head.stop != cut || head.found == count || head.end_of_text) return head;
  // The tail looks for the lines still missing: of 5 wanted with 2 in the head, it stops at its
  // third.
  LineStartScan tail = scan(cut, end, first, count - head.found, head.state, ends);
  tail.found += head.found;
  // A tail without a line leaves the head's last one standing. Both point into the same text, so
  // the result can be compared with that of a scan in one piece.
  if (!tail.last) tail.last = head.last;
  return tail;
}

// Texts with separators, line ends and 0x1A at the edges of 32- and 64-byte steps, and
// random ones made of the bytes that matter.
std::vector<std::string> AwkwardTexts() {
  std::vector<std::string> texts;
  const size_t edges[] = {0, 1, 2, 31, 32, 33, 63, 64, 65, 127, 128, 129};
  const char* const line_ends[] = {"", "\r", "\n", "\r\n", "\r\r\n", "\n\r", "\r\n\n"};
  for (size_t at : edges) {
    for (std::string_view line_end : line_ends) {
      // The line end must fit in front of `at`; at 0 only the empty one does.
      if (line_end.size() > at) continue;
      std::string text(at + 70, 'x');
      // With `at` 64 and "\r\n", the CR is at 62, the LF at 63 and the separator at 64. The LF at
      // 65 then makes the separator at 66 a line start in an LF file only, and the one at 67 never
      // is.
      text.replace(at - line_end.size(), line_end.size(), line_end);
      text[at] = ';';
      text.replace(at + 1, 3, "\n;;");
      texts.push_back(text);
      // A 0x1A in place of the line end's first byte (or of the separator when there is none), of
      // the LF behind the separator, of the last separator, and one step further on; at + 64 still
      // lies within the at + 70 bytes.
      for (size_t eot : {at - line_end.size(), at + 1, at + 3, at + 64}) {
        std::string ended = text;
        ended[eot] = '\x1A';
        texts.push_back(ended);
      }
    }
  }
  // A fixed seed gives the same texts in each run, so a failure can be repeated.
  std::mt19937 random(12);
  // The 0x1A stands last so that a draw from one kind fewer leaves it out.
  const char alphabet[] = {';', ';', '\r', '\n', 'x', 'x', '\x1A'};
  for (int i = 0; i < 150; ++i) {
    std::string text(random() % 200, 'x');
    const size_t kinds = i % 3 ? sizeof alphabet - 1 : sizeof alphabet;  // most without 0x1A
    for (char& byte : text) byte = alphabet[random() % kinds];
    texts.push_back(text);
  }
  return texts;
}

std::vector<int64_t> CountsFor(const std::string& text) {
  std::vector<int64_t> counts;
  // At least 1 to 8, and more for long texts: 160 bytes give 1 to 20. Small counts stop inside a
  // text, large ones run past its last line.
  for (int64_t count = 1; count <= 8 || count <= static_cast<int64_t>(text.size() / 8); ++count) {
    counts.push_back(count);
  }
  counts.push_back(kAll);
  return counts;
}

TEST(LineStartScan, VectorScanEqualsScalarScanAtEveryAlignmentAndCut) {
  LineStartScanner vector = VectorLineStartScanner();
  if (!vector) GTEST_SKIP() << "no vector scan on this processor";
  for (const std::string& text : AwkwardTexts()) {
    const std::vector<int64_t> counts = CountsFor(text);
    for (LineEnds ends : {LineEnds::kCrLf, LineEnds::kLf}) {
      for (size_t offset = 0; offset < 64; ++offset) {
        PlacedText placed(text, offset);
        for (int64_t count : counts) {
          LineStartScan want =
              ScanLineStartsScalar(placed.begin(), placed.end(), ';', count, {}, ends);
          LineStartScan got = vector(placed.begin(), placed.end(), ';', count, {}, ends);
          // Compares the pointers too, `last` among them, so both scans must run over the same
          // placed copy. FAIL leaves the test at the first difference.
          if (got != want) {
            FAIL() << Describe(got, placed.begin()) << " instead of "
                   << Describe(want, placed.begin()) << " for " << count << " in "
                   << testing::PrintToString(text) << " at offset " << offset;
          }
        }
      }
      PlacedText placed(text, 0);
      for (int64_t count : counts) {
        LineStartScan want =
            ScanLineStartsScalar(placed.begin(), placed.end(), ';', count, {}, ends);
        // Both ends are cuts too: the head is empty at the first and the tail at the last, and an
        // empty range must hand its state on unchanged.
        for (const char* cut = placed.begin(); cut <= placed.end(); ++cut) {
          LineStartScan got =
              ScanInTwo(vector, placed.begin(), cut, placed.end(), ';', count, ends);
          if (got != want) {
            FAIL() << Describe(got, placed.begin()) << " instead of "
                   << Describe(want, placed.begin()) << " for " << count << " in "
                   << testing::PrintToString(text) << " cut at " << cut - placed.begin()
                   << (ends == LineEnds::kLf ? " in an LF file" : "");
          }
        }
      }
    }
  }
}

TEST(LineStartScan, ScalarScanEqualsTheRuleByteByByteAtEveryCut) {
  for (const std::string& text : AwkwardTexts()) {
    const std::vector<int64_t> counts = CountsFor(text);
    for (LineEnds ends : {LineEnds::kCrLf, LineEnds::kLf}) {
      const char* begin = text.data();
      const char* end = begin + text.size();
      for (int64_t count : counts) {
        // The model scans the whole text at once, so a state lost at the cut shows up as a
        // difference.
        LineStartScan want = ScanByteByByte(begin, end, ';', count, {}, ends);
        for (const char* cut = begin; cut <= end; ++cut) {
          LineStartScan got = ScanInTwo(ScanLineStartsScalar, begin, cut, end, ';', count, ends);
          if (got != want) {
            FAIL() << Describe(got, begin) << " instead of " << Describe(want, begin) << " for "
                   << count << " in " << testing::PrintToString(text) << " cut at " << cut - begin
                   << (ends == LineEnds::kLf ? " in an LF file" : "");
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace plumo
