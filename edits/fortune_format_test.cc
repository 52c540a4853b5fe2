#include "edits/fortune_format.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "store/store_map.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

ImportReport Import(const std::string& text, std::vector<EntryLines>* entries) {
  FakePlatform platform;
  platform.files["f"] = text;
  int code = 0;
  auto file = platform.OpenForReading("f", &code);
  ImportReport report;
  EXPECT_EQ(ReadFortuneEntries(
                file.get(), "quotes", [&](const EntryLines& e) { entries->push_back(e); }, &report),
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
        ReadFortuneEntries(
            file.get(), "quotes", [&](const EntryLines& e) { entries.push_back(e); }, &report),
        0);
    EXPECT_EQ(report.added, 4001) << piece;
    EXPECT_EQ(report.skipped, 1) << piece;
    EXPECT_EQ(report.overstrike_runs, 3) << piece;
    ASSERT_EQ(entries.size(), 4001u);
    EXPECT_EQ(entries[2000], EntryLines{"under"});
  }
}

TEST(FortuneFormat, ClosingPercentLineAddsNoEmptyEntry) {
  std::vector<EntryLines> entries;
  ImportReport report = Import("a\n%\nb\n%\n", &entries);
  EXPECT_EQ(entries, (std::vector<EntryLines>{{"a"}, {"b"}}));
  EXPECT_EQ(report.skipped, 0);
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
  buffer.Flush();
  return {report, platform.standard_output};
}

TEST(FortuneFormat, ExportWritesClosedEntriesOnly) {
  auto [report, output] = Export(Lines(
      {"[Header]", "h", ";", "[Body]", "never", ";", "a", "b", ";", ";", "%", ";", "unclosed"}));
  EXPECT_EQ(report.ambiguous, 1);
  EXPECT_EQ(output, "a\nb\n%\n%\n%\n%\n");
}

TEST(FortuneFormat, ExportStopsBeforeALineItWouldCut) {
  const std::string long_line(kExportLineLimit + 1, 'x');
  auto [report, output] = Export(Lines({"[Body]", ";", "a", ";", long_line, ";", "b", ";"}));
  EXPECT_EQ(report.cut_line, 5);
  EXPECT_EQ(output, "a\n%\n");
}

}  // namespace
}  // namespace plumo
