/*
 * Runs the section scan over small stores held in a fake platform. Each event is written as a line
 * of text, so a single string comparison checks what was met, in which order and at which offsets,
 * and the returned body position is checked beside it.
 */
#include "store/section_scan.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

// What the scan met, one event a line, and where it found [Body].
std::string Scan(const std::string& store, std::optional<uint64_t>* body) {
  FakePlatform platform;
  platform.files["s"] = store;
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("s", &code), &result);
  std::string events;
  SectionScanEvents on;
  on.header_section = [&](uint64_t at) { events += "header at " + std::to_string(at) + "\n"; };
  on.header_line = [&](const std::string& line) { events += "line " + line + "\n"; };
  on.header_close = [&](uint64_t at) { events += "close at " + std::to_string(at) + "\n"; };
  *body = ScanToBody(reader, on);
  return events;
}

TEST(SectionScan, MeetsEveryHeaderBlockAndStopsAtBody) {
  struct Case {
    const char* name;
    std::string store;
    std::string events;
    std::optional<uint64_t> body;
  } cases[] = {
      {"header then body", Lines({"[Files]", "[Header]", "h1", "h2", ";", "[Body]", ";"}),
       "header at 9\nline h1\nline h2\nclose at 27\n", 30},
      {"two header blocks", Lines({"[Header]", "a", ";", "[Header]x", "b", ";", "[Body]"}),
       "header at 0\nline a\nclose at 13\nheader at 16\nline b\nclose at 30\n", 33},
      // Lines inside a header block are never tested for [Body].
      {"[Body] inside a block", Lines({"[Header]", "[Body]", ";", "[Body]"}),
       "header at 0\nline [Body]\nclose at 18\n", 21},
      {"lower case", Lines({"[header]", "x", "[body]", "[Body] and more"}), "", 21},
      {"no body", Lines({"[Header]", "h", ";"}), "header at 0\nline h\nclose at 13\n",
       std::nullopt},
      {"block never closed", Lines({"[Header]", "h", "[Body]"}),
       "header at 0\nline h\nline [Body]\n", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<uint64_t> body;
    // Scan fills `body`, so it must run before the comparison below; nullopt stands for a text
    // that ended first.
    EXPECT_EQ(Scan(c.store, &body), c.events) << c.name;
    EXPECT_EQ(body, c.body) << c.name;
  }
}

}  // namespace
}  // namespace plumo
