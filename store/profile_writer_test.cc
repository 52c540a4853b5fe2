/*
 * Checks the writing of one key byte for byte, on a fake platform whose files are strings in a
 * map. Most tests give a whole file before and expect a whole file after, so a change outside the
 * key shows up too. The last test makes one step fail at a time and expects the old text back.
 */
#include "store/profile_writer.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "store/profile_reader.h"

namespace plumo {
namespace {

// Runs one write to the section "Files" and returns the new text. The count of files is checked
// here, so each caller also tests that the replacement file is gone after a commit.
std::string Write(const std::string& before, std::string_view key = "Sigs",
                  std::string_view value = "2") {
  FakePlatform platform;
  platform.files["p.ini"] = before;
  EXPECT_EQ(WriteProfileString(platform, "p.ini", "Files", key, value), 0);
  EXPECT_EQ(platform.files.size(), 1u) << "no file may be left beside the store";
  return platform.files["p.ini"];
}

// The rows fix three choices. Blanks before the old value stay and those after it go: "  SIGS = 0
// " becomes "  SIGS = 2". A section ends at the next section line even if that has the same name,
// so the key is added to the first [Files] and not changed in the second. Only one byte-order mark
// is passed over: after two, the line is no section line and a new section is appended. The last
// row gives its length because the text holds a NUL.
TEST(ProfileWriter, ReplacesTheValueInPlaceAndKeepsEveryOtherByte) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"store", "[Files]\r\nSigs=0\r\n \r\n[Header]\r\nSigs=0\r\n;\r\n\r\n[Body]\r\n;\r\n",
       "[Files]\r\nSigs=2\r\n \r\n[Header]\r\nSigs=0\r\n;\r\n\r\n[Body]\r\n;\r\n"},
      {"spacing kept", "[files]\n  SIGS = 0  \nx", "[files]\n  SIGS = 2\nx"},
      {"CR only", "[Files]\rSigs=0\rA=1", "[Files]\rSigs=2\rA=1"},
      {"last line", "[Files]\r\nSigs=123", "[Files]\r\nSigs=2"},
      {"first key only", "[Files]\r\nSigs=0\r\nSigs=0\r\n", "[Files]\r\nSigs=2\r\nSigs=0\r\n"},
      {"first section only", "[Files]\r\nA=1\r\n[Files]\r\nSigs=0\r\n",
       "[Files]\r\nA=1\r\nSigs=2\r\n[Files]\r\nSigs=0\r\n"},
      {"added at section end", "[Files]\r\nA=1\r\n\r\n[Body]\r\nSigs=0\r\n",
       "[Files]\r\nA=1\r\n\r\nSigs=2\r\n[Body]\r\nSigs=0\r\n"},
      {"added to unterminated", "[Files]\r\nA=1", "[Files]\r\nA=1\r\nSigs=2\r\n"},
      {"section appended", "[Body]\r\n;\r\n", "[Body]\r\n;\r\n[Files]\r\nSigs=2\r\n"},
      {"section appended after no line end", "x", "x\r\n[Files]\r\nSigs=2\r\n"},
      {"empty file", "", "[Files]\r\nSigs=2\r\n"},
      // Added lines end as the line before them, so that no CR splits a text line.
      {"added after an LF line", "[Files]\r\nA=b\n[Header]\r\n",
       "[Files]\r\nA=b\nSigs=2\n[Header]\r\n"},
      {"appended after LF lines", "[Body]\n;\n", "[Body]\n;\n[Files]\nSigs=2\n"},
      {"appended after CR lines", "x\r", "x\r[Files]\rSigs=2\r"},
      {"LF store", "[Files]\nA=1\n\n[Body]\n;\n", "[Files]\nA=1\n\nSigs=2\n[Body]\n;\n"},
      // A byte-order mark is no part of the text, and is kept as every other byte.
      {"byte-order mark", "\xEF\xBB\xBF[Files]\r\nSigs=0\r\n", "\xEF\xBB\xBF[Files]\r\nSigs=2\r\n"},
      {"a byte-order mark alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n[Files]\r\nSigs=2\r\n"},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[Files]\r\nSigs=0\r\n",
       "\xEF\xBB\xBF\xEF\xBB\xBF[Files]\r\nSigs=0\r\n[Files]\r\nSigs=2\r\n"},
      {"odd bytes kept", std::string("\x1A\0\xE9\n[Files]\r\nSigs=0\r\n", 20),
       std::string("\x1A\0\xE9\n[Files]\r\nSigs=2\r\n", 20)},
  };
  for (const Case& c : cases) EXPECT_EQ(Write(c.before), c.after) << c.name;
}

// The old value of 100000 characters runs far past the 19456 bytes of a line's head (3072 + 4 *
// 4096), so its tail must be dropped as well, while the 200000 characters of the other section
// must come through unchanged.
TEST(ProfileWriter, LongLinesPassThroughWhole) {
  std::string body = "[Body]\r\n" + std::string(200000, 'b') + "\r\n";
  std::string before = "[Files]\r\nSigs=" + std::string(100000, '9') + "\r\n" + body;
  EXPECT_EQ(Write(before), "[Files]\r\nSigs=2\r\n" + body);
}

// Starts from a value in quotes, so that writer and reader must agree on where the value lies.
TEST(ProfileWriter, WhatIsWrittenReadsBack) {
  FakePlatform platform;
  platform.files["p.ini"] = "[Files]\r\nSigs=\"0\"\r\n";
  ASSERT_EQ(WriteProfileString(platform, "p.ini", "Files", "Sigs", "41"), 0);
  EXPECT_EQ(ReadProfileStrings(platform, "p.ini", "Files", {"Sigs"})[0], "41");
}

TEST(ProfileWriter, MissingFileIsCreated) {
  FakePlatform platform;
  ASSERT_EQ(WriteProfileString(platform, "new.ini", "Files", "Sigs", "3"), 0);
  EXPECT_EQ(platform.files["new.ini"], "[Files]\r\nSigs=3\r\n");
}

// In the "read" row the injected 3 is not the code that comes back; the expected one is 100. The
// other rows expect the very number they inject.
TEST(ProfileWriter, FailureLeavesTheFileWholeAndNothingBeside) {
  const std::string before = "[Files]\r\nSigs=0\r\n";
  struct Case {
    const char* name;
    void (*inject)(FakePlatform&);
    int code;
  } cases[] = {
      {"create", [](FakePlatform& p) { p.create_failures["p.ini"] = 5; }, 5},
      {"write", [](FakePlatform& p) { p.write_failures["p.ini"] = 101; }, 101},
      {"read", [](FakePlatform& p) { p.read_failures_after["p.ini"] = 3; }, 100},
      {"open", [](FakePlatform& p) { p.open_failures["p.ini"] = 5; }, 5},
      {"replace", [](FakePlatform& p) { p.replace_failures["p.ini"] = 5; }, 5},
  };
  for (const Case& c : cases) {
    // A new platform for each row, so that one injected failure cannot affect the next.
    FakePlatform platform;
    platform.files["p.ini"] = before;
    c.inject(platform);
    EXPECT_EQ(WriteProfileString(platform, "p.ini", "Files", "Sigs", "2"), c.code) << c.name;
    EXPECT_EQ(platform.files["p.ini"], before) << c.name;
    EXPECT_EQ(platform.files.size(), 1u) << c.name;
  }
}

}  // namespace
}  // namespace plumo
