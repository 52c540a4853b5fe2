// Every line the reader returns, read or seen in place, is the reference line cut to its
// limit at a character boundary, reading always reaches the end, and a seek back to where a line
// began reads that line again; walking the lines gives the lines and places reading line by
// line does; skipping past separators, or to a line that holds a text, lands where reading
// line by line does.

#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/fake_platform.h"
#include "store/line_walk.h"
#include "store/text_reader.h"
#include "store/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plumo;
  if (size < 2) return 0;
  const size_t limits[] = {10, 81, 120, data[0] % 8u};
  const size_t limit = limits[data[0] % 4];
  FakePlatform platform;
  platform.read_piece_size = data[1] % 2 ? SIZE_MAX : 1 + data[1] % 16;
  const std::string content(reinterpret_cast<const char*>(data) + 2, size - 2);
  platform.files["f"] = content;

  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("f", &code), &result);
  std::vector<std::string> lines;
  std::vector<uint64_t> starts;
  std::string line;
  // Lines are read into a string or seen in place, in turns the input picks.
  const unsigned in_place = data[0] >> 2;
  while (!reader.AtEnd()) {
    FUZZ_CHECK(lines.size() <= content.size());  // each line consumes at least one byte
    starts.push_back(reader.Tell());
    if (in_place >> lines.size() % 6 & 1) {
      lines.emplace_back(reader.NextLine(limit, &line));
    } else {
      reader.ReadLine(limit, &line);
      lines.push_back(line);
    }
  }
  std::vector<std::string> expected = ReferenceLines(content);
  FUZZ_CHECK(lines.size() == expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t characters = 0;
    size_t kept = PrefixLength(expected[i], limit, &characters);
    FUZZ_CHECK(characters <= limit);
    FUZZ_CHECK(lines[i] == expected[i].substr(0, kept));
  }
  FUZZ_CHECK(result.Examine() == 0);
  for (size_t i = lines.size() * 3 / 4; i < lines.size(); i += 1 + lines.size() / 16) {
    const size_t back = i * data[1] / 256;
    reader.Seek(starts[back]);
    reader.ReadLine(limit, &line);
    FUZZ_CHECK(line == lines[back]);
  }

  // Walking the lines, many at a time where they lie whole in the buffer, gives each line
  // and the start of the one after it as reading line by line does.
  TextReader walker(platform.OpenForReading("f", &code), &result);
  size_t walked = 0;
  WalkLines(walker, limit, [&](std::string_view got, uint64_t after) {
    FUZZ_CHECK(walked < lines.size() && got == lines[walked]);
    ++walked;
    FUZZ_CHECK(walked < starts.size() ? after == starts[walked] : after >= starts.back());
  });
  FUZZ_CHECK(walked == lines.size());

  // Skipping past separator lines lands where reading line by line does.
  const int64_t skip = data[1] % 6;
  TextReader skipper(platform.OpenForReading("f", &code), &result);
  int64_t passed = skipper.SkipPastLinesBeginningWith(';', skip);
  size_t next = 0;
  for (int64_t seen = 0; next < expected.size() && seen < skip; ++next) {
    if (!expected[next].empty() && expected[next][0] == ';') ++seen;
  }
  int64_t expected_passed = 0;
  for (size_t i = 0; i < next; ++i)
    expected_passed += !expected[i].empty() && expected[i][0] == ';';
  FUZZ_CHECK(passed == expected_passed);
  skipper.ReadLine(limit, &line);
  FUZZ_CHECK(line == (next < expected.size()
                          ? expected[next].substr(0, PrefixLength(expected[next], limit))
                          : ""));

  // Skipping to a line that may hold a text, after the first line, stops at the first
  // line that holds it, having passed the separator lines before it; a line longer than
  // the buffer would be stopped at for its reader to decide.
  if (content.size() > 64 * 1024) return 0;
  TextReader seeker(platform.OpenForReading("f", &code), &result);
  seeker.ReadLine(limit, &line);
  bool found = false;
  const auto find = [](std::string_view bytes) { return bytes.find("ab"); };
  const int64_t passed_to = seeker.SkipToLineThatMayHold(find, ';', &found);
  size_t holding = 1;
  int64_t separators = 0;
  for (; holding < expected.size() && expected[holding].find("ab") == std::string::npos;
       ++holding) {
    separators += !expected[holding].empty() && expected[holding][0] == ';';
  }
  FUZZ_CHECK(found == (holding < expected.size()));
  FUZZ_CHECK(passed_to == separators);
  seeker.ReadLine(limit, &line);
  FUZZ_CHECK(line == (holding < expected.size()
                          ? expected[holding].substr(0, PrefixLength(expected[holding], limit))
                          : ""));
  return 0;
}
