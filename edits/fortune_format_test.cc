/*
 * Feeds fortune text held in a fake platform through import and count, and a store through export,
 * and compares entries, notes and totals. The hand-written cases fix exact results. Two random
 * tests set two paths over the same bytes against each other: counting against reading, and
 * entries passed as text against entries passed as lines. Their input comes from one generator
 * with fixed seeds, so a failure repeats, and is read in full buffers or in small pieces.
 */
#include "edits/fortune_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "edits/input_lines.h"
#include "platform/fake_platform.h"
#include "store/line_rules.h"
#include "store/store_map.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

// Imports with a sink that takes lines only, so PassPlainEntry declines and each entry is gathered
// line by line and judged by JudgeLines. The name "quotes" differs from the file's "f": notes must
// use the name passed in.
ImportReport Import(const std::string& text, std::vector<EntryLines>* entries) {
  FakePlatform platform;
  platform.files["f"] = text;
  int code = 0;
  auto file = platform.OpenForReading("f", &code);
  ImportReport report;
  EXPECT_EQ(
      ReadFortuneEntries(file.get(), "quotes",
                         EntrySink{[&](const EntryLines& e) { entries->push_back(e); }}, &report),
      0);
  return report;
}

TEST(FortuneFormat, EntriesBetweenPercentLinesAndTheSkippedOnesWithTheirPlace) {
  std::vector<EntryLines> entries;
  ImportReport report =
      Import("first\nquote\n%\n;semicolon\nline\n%\n%\n  %  \n%\r\nlast, no line end", &entries);
  EXPECT_EQ(entries,
            (std::vector<EntryLines>{{"first", "quote"}, {"  %  "}, {"last, no line end"}}));
  EXPECT_EQ(report.added, 3);
  EXPECT_EQ(report.skipped, 2);
  ASSERT_EQ(report.notes.size(), 2u);
  EXPECT_EQ(report.notes[0].rfind("quotes:4: skipped: line 4 begins with ';'", 0), 0u)
      << report.notes[0];
  EXPECT_EQ(report.notes[1].rfind("quotes:7: skipped: the entry has no line", 0), 0u)
      << report.notes[1];
}

// Lines read with no control byte are not searched for one; past 64 KiB of such lines,
// a 0x1A byte is still refused and overstrike still dropped, wherever the reads end.
TEST(FortuneFormat, ControlBytesAreFoundBehindPlainStretches) {
  std::string plain;
  // Each round adds 44 bytes, so 2000 rounds make 88000, more than the 65536 that one read can
  // fill.
  for (int i = 0; i < 2000; ++i) plain += "a plain entry of some length, of one line\n%\n";
  const std::string text = plain + "ends\x1Ahere\n%\n_\bu_\bn_\bder\n%\n" + plain;
  for (size_t piece : {size_t{7}, SIZE_MAX}) {
    FakePlatform platform;
    platform.files["f"] = text;
    platform.read_piece_size = piece;
    int code = 0;
    auto file = platform.OpenForReading("f", &code);
    std::vector<EntryLines> entries;
    ImportReport report;
    ASSERT_EQ(
        ReadFortuneEntries(file.get(), "quotes",
                           EntrySink{[&](const EntryLines& e) { entries.push_back(e); }}, &report),
        0);
    // 2000 plain entries on each side and "under" make 4001; the entry with 0x1A is the one
    // skipped. The letters u, n and d each lose an underscore and a backspace, which makes 3 runs.
    EXPECT_EQ(report.added, 4001) << piece;
    EXPECT_EQ(report.skipped, 1) << piece;
    EXPECT_EQ(report.overstrike_runs, 3) << piece;
    ASSERT_EQ(entries.size(), 4001u);
    EXPECT_EQ(entries[2000], EntryLines{"under"});
  }
}

TEST(FortuneFormat, ClosingPercentLineAddsNoEmptyEntry) {
  std::vector<EntryLines> entries;
  // The last '%' finishes "b" and clears `open`, so the end of the input finishes nothing.
  // Otherwise JudgeLines would refuse an entry without lines and `skipped` would be 1.
  ImportReport report = Import("a\n%\nb\n%\n", &entries);
  EXPECT_EQ(entries, (std::vector<EntryLines>{{"a"}, {"b"}}));
  EXPECT_EQ(report.skipped, 0);
}

// A fortune file made of `pieces` random parts: ordinary and empty lines, separators,
// lines that refuse their entry (';', 0x1A), overstrike, every line end, lines longer
// than a signature's or than the input keeps, entries larger than the limit, and no
// closing separator. Without `controls`, no part holds a control byte: reads that hold
// none are scanned entry by entry. Where `end` is given, every line ends with it.
std::string RandomFortunes(std::mt19937& random, int pieces, bool controls,
                           std::string_view end = {}) {
  // "%%" and "  %  " are ordinary lines, as only a line equal to "%" separates. The last two parts
  // lie on either side of the length at which a line is cut.
  const std::vector<std::string> parts = {"a plain line",
                                          "",
                                          "%",
                                          ";begins the store's way",
                                          "ends\x1Ahere",
                                          "_\bu_\bn_\bder",
                                          "b\bbold",
                                          "\b;hidden",
                                          "%%",
                                          "  %  ",
                                          "a\ttab",
                                          "\x1B[1mlit",
                                          std::string(kSignatureLineLimit, 'w'),
                                          std::string(kSignatureLineLimit + 1, 'w')};
  const std::vector<std::string> ends = {"\n", "\r\n", "\r"};
  std::string text = random() % 8 == 0 ? "\xEF\xBB\xBF" : "";
  for (int i = 0; i < pieces; ++i) {
    const unsigned pick = random() % 1000;
    if (pick < 10) {
      // Gives 65535, 65536 or 65537 bytes; only the last is refused as too long.
      text += std::string(kLongestInputLine + random() % 3 - 1, 'x');
    } else if (pick == 10) {
      // 17 lines of 65534 bytes hold 1114078, past the entry limit of 1048576, while 16 would hold
      // 1048544 and stay below it. No single line is too long, so the entry's size alone refuses
      // it.
      for (int line = 0; line < 17; ++line) text += std::string(64 * 1024 - 2, 'y') + "\n";
    } else {
      std::string_view part;
      do {
        part = parts[random() % parts.size()];
      } while (!controls && std::any_of(part.begin(), part.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20;
      }));
      text += part;
    }
    text += end.empty() ? ends[random() % ends.size()] : end;
  }
  if (random() % 2) text += "trailing text, no closing separator";
  return text;
}

// The first read of an import only counts, the second writes: both must find the same
// entries, or the store's Sigs would not hold its count.
TEST(FortuneFormat, TheCountIsTheNumberOfEntriesPassedOn) {
  std::mt19937 random(20261226);
  for (int file = 0; file < 300; ++file) {
    const std::string text =
        RandomFortunes(random, 1 + static_cast<int>(random() % 400), file % 2 == 0);
    FakePlatform platform;
    platform.files["f"] = text;
    platform.read_piece_size = file % 3 == 0 ? 1 + random() % 300 : SIZE_MAX;
    int code = 0;
    auto counted = platform.OpenForReading("f", &code);
    int64_t count = -1;
    std::optional<NoText> no_text;
    ASSERT_EQ(CountFortuneEntries(counted.get(), &count, &no_text), 0);
    EXPECT_FALSE(no_text.has_value());
    auto read = platform.OpenForReading("f", &code);
    int64_t passed = 0;
    ImportReport report;
    // Without a text sink every entry takes the path through JudgeLines, while the count may go by
    // ScanPlainEntry; a rule that differs between them shows here.
    ASSERT_EQ(ReadFortuneEntries(read.get(), "f", EntrySink{[&](const EntryLines&) { ++passed; }},
                                 &report),
              0);
    ASSERT_EQ(count, passed) << "file " << file;
    EXPECT_EQ(report.added, passed);
  }
}

// An entry taken whole as text must be the entry its lines give, with the same notes
// and the same line numbers in them after it.
TEST(FortuneFormat, AnEntryTakenAsTextIsTheOneItsLinesGive) {
  std::mt19937 random(20261227);
  int64_t as_text = 0;
  for (int file = 0; file < 300; ++file) {
    // Control bytes, uniform line ends and the line end itself vary independently, so twelve files
    // in a row meet every combination. File 6 has control bytes and ends every drawn line with CR
    // LF: 6 / 4 % 3 is 1.
    const std::string_view line_end =
        std::vector<std::string_view>{"\n", "\r\n", "\r"}[file / 4 % 3];
    const std::string text = RandomFortunes(random, 1 + static_cast<int>(random() % 400),
                                            file % 2 == 0, file / 2 % 2 ? line_end : "");
    FakePlatform platform;
    platform.files["f"] = text;
    platform.read_piece_size = file % 5 == 0 ? 1 + random() % 300 : SIZE_MAX;
    int code = 0;
    std::vector<EntryLines> by_lines;
    ImportReport lines_report;
    auto read = platform.OpenForReading("f", &code);
    ASSERT_EQ(ReadFortuneEntries(read.get(), "f",
                                 EntrySink{[&](const EntryLines& e) { by_lines.push_back(e); }},
                                 &lines_report),
              0);
    std::vector<EntryLines> by_text;
    EntrySink sink{[&](const EntryLines& e) { by_text.push_back(e); }};
    sink.line_end = line_end;
    sink.text = [&](std::string_view entry) {
      ++as_text;
      EntryLines lines;
      for (size_t at = 0; at < entry.size();) {
        // PassPlainEntry hands over text only when each line, the last included, ends with the
        // sink's line end, so the search finds one for every line.
        const size_t end = entry.find(line_end, at);
        lines.emplace_back(entry.substr(at, end - at));
        at = end + line_end.size();
      }
      by_text.push_back(lines);
    };
    ImportReport text_report;
    read = platform.OpenForReading("f", &code);
    ASSERT_EQ(ReadFortuneEntries(read.get(), "f", sink, &text_report), 0);
    ASSERT_EQ(by_text, by_lines) << "file " << file;
    // Notes carry line numbers, so this also checks the count of lines that Skip adds for entries
    // taken whole.
    EXPECT_EQ(text_report.notes, lines_report.notes) << "file " << file;
    EXPECT_EQ(text_report.added, lines_report.added);
    EXPECT_EQ(text_report.skipped, lines_report.skipped);
    EXPECT_EQ(text_report.overstrike_runs, lines_report.overstrike_runs);
    EXPECT_EQ(text_report.encodings, lines_report.encodings);
  }
  // Were no entry taken as text, both imports would run the same path and the comparisons would
  // prove nothing.
  EXPECT_GT(as_text, 100);
}

TEST(FortuneFormat, TheCountEndsWhereTheTextDoes) {
  FakePlatform platform;
  // The NUL is appended as a string of its own because a literal converted to std::string ends at
  // its first NUL.
  platform.files["f"] = "a\n%\nb\n%\nc" + std::string(1, '\0') + "\n%\n";
  int code = 0;
  auto file = platform.OpenForReading("f", &code);
  int64_t count = -1;
  std::optional<NoText> no_text;
  EXPECT_EQ(CountFortuneEntries(file.get(), &count, &no_text), 0);
  ASSERT_TRUE(no_text.has_value());
  EXPECT_EQ(no_text->at, 10u);  // the NUL, counted from 1
}

// Exports `store`; returns the report and what went to standard output.
std::pair<ExportReport, std::string> Export(const std::string& store) {
  FakePlatform platform;
  platform.files["s"] = store;
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("s", &code), &result);
  StoreMap map = MapStore(reader);
  std::unique_ptr<File> file = platform.StandardOutput();
  BufferedOutput buffer(file.get());
  TextWriter out(buffer, &result);
  ExportReport report = ExportFortunes(reader, map, out);
  // Output still held in the buffer would be missing from the string returned below.
  buffer.Flush();
  return {report, platform.standard_output};
}

TEST(FortuneFormat, ExportWritesClosedEntriesOnly) {
  // "never" stands before the first separator of the body and "unclosed" has none after it, so
  // neither is written. The empty entry gives a lone "%", and the entry "%" gives its own line and
  // its separator: four in a row after "b".
  auto [report, output] = Export(Lines(
      {"[Header]", "h", ";", "[Body]", "never", ";", "a", "b", ";", ";", "%", ";", "unclosed"}));
  EXPECT_EQ(report.ambiguous, 1);
  EXPECT_EQ(output, "a\nb\n%\n%\n%\n%\n");
}

TEST(FortuneFormat, ExportStopsBeforeALineItWouldCut) {
  const std::string long_line(kExportLineLimit + 1, 'x');
  auto [report, output] = Export(Lines({"[Body]", ";", "a", ";", long_line, ";", "b", ";"}));
  // The long entry's line is the fifth of the store. Refusing it ends the walk, so neither a
  // separator for it nor the entry "b" follows.
  EXPECT_EQ(report.cut_line, 5);
  EXPECT_EQ(output, "a\n%\n");
}

}  // namespace
}  // namespace plumo
