/*
 * Runs the profile lookup on files that FakePlatform holds in memory. The parsing rules are a
 * table of small whole profiles read through Lookup; the other tests cover value limits, read
 * failures, several keys at once and how much of the file is read.
 */
#include "store/profile_reader.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"

namespace plumo {
namespace {

// Builds a new platform for each call, so no case sees another's file.
std::optional<std::string> Lookup(const std::string& content, std::string_view section,
                                  std::string_view key) {
  FakePlatform platform;
  platform.files["p.ini"] = content;
  return ReadProfileStrings(platform, "p.ini", section, {key})[0];
}

// Each row asks for Sigs in Files. nullopt means that the key was not found, while an empty string
// means that it is there without a value.
TEST(ProfileReader, LookupRules) {
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> value;
  } cases[] = {
      {"plain", "[Files]\r\nSigs=2\r\n", "2"},
      {"section case", "[FILES]\r\nSigs=2\r\n", "2"},
      {"key case", "[Files]\r\nsIGS=2\r\n", "2"},
      {"LF ends", "[Files]\nA=1\nSigs=2\n", "2"},
      {"CR ends", "[Files]\rSigs=2\r", "2"},
      {"no line end", "[Files]\r\nSigs=2", "2"},
      {"blanks", "[Files]\r\n  Sigs \t=\t 2 \t\r\n", "2"},
      {"inner blanks", "[Files]\r\nSigs=C:\\My Mail\\m.exe\r\n", "C:\\My Mail\\m.exe"},
      {"double quotes", "[Files]\r\nSigs=\" 2 \"\r\n", " 2 "},
      {"single quotes", "[Files]\r\nSigs='2'\r\n", "2"},
      {"unmatched quotes", "[Files]\r\nSigs=\"2'\r\n", "\"2'"},
      {"one quote", "[Files]\r\nSigs=\"\r\n", "\""},
      {"only one pair", "[Files]\r\nSigs=\"\"2\"\"\r\n", "\"2\""},
      {"empty", "[Files]\r\nSigs=\r\n", ""},
      {"missing key", "[Files]\r\nRev=1\r\n", std::nullopt},
      {"missing section", "[Other]\r\nSigs=2\r\n", std::nullopt},
      {"other section", "[Files]\r\nA=1\r\n[Other]\r\nSigs=2\r\n", std::nullopt},
      {"first key wins", "[Files]\r\nSigs=1\r\nSigs=2\r\n", "1"},
      {"first section wins", "[Files]\r\nA=1\r\n[Files]\r\nSigs=2\r\n", std::nullopt},
      {"before any section", "Sigs=9\r\n[Files]\r\nSigs=2\r\n", "2"},
      {"indented section", "  [Files]\r\nSigs=2\r\n", "2"},
      {"header and body lines", "[Header]\r\nSigs=7\r\n;\r\n[Files]\r\nSigs=2\r\n", "2"},
      {"key without =", "[Files]\r\nSigs\r\nSigs=2\r\n", "2"},
      {"0x1A is a byte", "[Files]\r\nSigs=2\x1A\r\n", "2\x1A"},
      {"byte-order mark", "\xEF\xBB\xBF[Files]\r\nSigs=2\r\n", "2"},
      {"byte-order mark later", "x\r\n\xEF\xBB\xBF[Files]\r\nSigs=2\r\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Lookup(c.content, "Files", "Sigs"), c.value) << c.name;
}

TEST(ProfileReader, ValueIsCutTo255Characters) {
  // The limit counts characters, not bytes: of 300 characters at three bytes each, 255 remain,
  // which is 765 of 900 bytes.
  std::string euros;
  for (int i = 0; i < 300; ++i) euros += "\xE2\x82\xAC";
  auto value = Lookup("[Files]\r\nSigFile=" + euros + "\r\n", "Files", "SigFile");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->size(), 255u * 3);
  auto quoted =
      Lookup("[Files]\r\nSigFile=\"" + std::string(5000, 'a') + "\"\r\n", "Files", "SigFile");
  EXPECT_EQ(quoted, std::string(255, 'a'));
  // The blanks fill more than two of the scanner's 4096-byte buffers. Pieces of blanks alone must
  // not move the recorded end of the value, or the result would be "x" followed by blanks up to
  // the limit.
  auto padded =
      Lookup("[Files]\r\nSigFile=x" + std::string(9000, ' ') + "\r\n", "Files", "SigFile");
  EXPECT_EQ(padded, "x");
}

TEST(ProfileReader, EachKeyHasItsOwnLimit) {
  FakePlatform platform;
  const std::string name = std::string(5000, 'n');
  platform.files["p.ini"] = "[Files]\r\nSigFile=" + name + "\r\nSigs=" + name + "\r\n";
  auto values =
      ReadProfileKeys(platform, "p.ini", "Files", {{"SigFile", kProfileNameLimit}, {"Sigs"}});
  EXPECT_EQ(values[0], name.substr(0, kProfileNameLimit));
  EXPECT_EQ(values[1], name.substr(0, kProfileValueLimit));
  // Four-byte characters, and a value that begins as late as any may.
  std::string emoji;
  for (size_t i = 0; i < kProfileNameLimit + 10; ++i) emoji += "\xF0\x9F\x93\xA7";
  // "SigFile=" takes 8 bytes, so with the blanks the value begins exactly at kLatestValueStart,
  // the last position accepted when a line is longer than its head. The 4096 characters kept need
  // 16384 bytes, all of which must be in the head.
  platform.files["p.ini"] =
      "[Files]\r\nSigFile=" + std::string(kLatestValueStart - 8, ' ') + emoji + "\r\n";
  values = ReadProfileKeys(platform, "p.ini", "Files", {{"SigFile", kProfileNameLimit}});
  EXPECT_EQ(values[0], emoji.substr(0, 4 * kProfileNameLimit));
}

TEST(ProfileReader, ReadFailureIsReportedWithWhatWasReadBeforeIt) {
  FakePlatform platform;
  platform.files["p.ini"] = "[Files]\r\nA=1\r\nB=2\r\n";
  // The header line takes 9 bytes and "A=1\r\n" another 5, so reading fails just before B.
  platform.read_failures_after["p.ini"] = 14;
  int failure = 0;
  auto values = ReadProfileKeys(platform, "p.ini", "Files", {{"A"}, {"B"}}, &failure);
  EXPECT_EQ(failure, 100);
  EXPECT_EQ(values[0], "1");
  EXPECT_EQ(values[1], std::nullopt);
  platform.read_failures_after.clear();
  // `failure` still holds 100 here, and a read without a failure must overwrite it with 0.
  ReadProfileKeys(platform, "p.ini", "Files", {{"A"}, {"B"}}, &failure);
  EXPECT_EQ(failure, 0);
}

TEST(ProfileReader, ReadsSeveralKeysInOnePass) {
  FakePlatform platform;
  platform.files["p.ini"] = "[Files]\r\nB=2\r\nA=1\r\n";
  // Values come back in the order of the request, although B stands first in the file.
  auto values = ReadProfileStrings(platform, "p.ini", "Files", {"A", "B", "C"});
  EXPECT_EQ(values[0], "1");
  EXPECT_EQ(values[1], "2");
  EXPECT_EQ(values[2], std::nullopt);
}

TEST(ProfileReader, ReadsNoFurtherThanTheSectionEnd) {
  FakePlatform platform;
  // The key Missing is never found, so the search cannot stop early at Sigs; only the [Header]
  // line keeps it from the 8 MiB behind. The 1 MiB bound leaves room for buffering.
  platform.files["p.ini"] = "[Files]\r\nSigs=2\r\n[Header]\r\n" + std::string(8 << 20, 'x');
  auto values = ReadProfileStrings(platform, "p.ini", "Files", {"Sigs", "Missing"});
  EXPECT_EQ(values[0], "2");
  EXPECT_LT(platform.bytes_read, size_t{1} << 20);
}

TEST(ProfileReader, MissingFileGivesNoValues) {
  FakePlatform platform;
  // To the caller an absent file looks the same as an absent key.
  EXPECT_EQ(ReadProfileStrings(platform, "none.ini", "Files", {"Sigs"})[0], std::nullopt);
}

}  // namespace
}  // namespace plumo
