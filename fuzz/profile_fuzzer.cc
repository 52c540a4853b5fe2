// A lookup ends on any bytes; a key written reads back as written (as the read rules
// trim and cut it), no byte outside that key's line changes, and the file written is the
// same however its bytes arrive.

#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/fake_platform.h"
#include "store/profile_reader.h"
#include "store/profile_writer.h"
#include "store/utf8.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// What a profile read returns for a line holding `value`.
std::string AsRead(std::string_view value) {
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, plumo::PrefixLength(value, plumo::kProfileValueLimit)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plumo;
  if (size < 2) return 0;
  const char* sections[] = {"Files", "files", "Header", "X"};
  const char* keys[] = {"Sigs", "MailClient", "sigs", "k"};
  std::string_view section = sections[data[0] % 4];
  std::string_view key = keys[(data[0] / 4) % 4];
  size_t value_size = std::min<size_t>(data[1], size - 2);
  std::string value(reinterpret_cast<const char*>(data) + 2, value_size);
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = '_';  // a value is one line
  }
  const std::string before(reinterpret_cast<const char*>(data) + 2 + value_size,
                           size - 2 - value_size);

  FakePlatform platform;
  platform.files["p.ini"] = before;
  ReadProfileStrings(platform, "p.ini", section, {key, "Rev", "Sig2File"});

  FUZZ_CHECK(WriteProfileString(platform, "p.ini", section, key, value) == 0);
  FUZZ_CHECK(platform.files.size() == 1);
  const std::string& after = platform.files["p.ini"];
  auto read_back = ReadProfileStrings(platform, "p.ini", section, {key})[0];
  FUZZ_CHECK(read_back.has_value());
  FUZZ_CHECK(*read_back == AsRead(value));

  // Only one line's bytes may go: what differs lies within a single line of `before`.
  std::string_view kept = before;
  size_t prefix = 0;
  while (prefix < kept.size() && prefix < after.size() && kept[prefix] == after[prefix]) {
    ++prefix;
  }
  size_t suffix = 0;
  while (suffix < kept.size() - prefix && suffix < after.size() - prefix &&
         kept[kept.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  std::string_view removed(kept.data() + prefix, kept.size() - prefix - suffix);
  FUZZ_CHECK(removed.find_first_of("\r\n") == std::string_view::npos);

  FakePlatform piecewise;
  piecewise.files["p.ini"] = before;
  piecewise.read_piece_size = 1 + data[1] % 5;
  FUZZ_CHECK(WriteProfileString(piecewise, "p.ini", section, key, value) == 0);
  FUZZ_CHECK(piecewise.files["p.ini"] == after);
  return 0;
}
