/*
 * Checks that the copying helpers deliver exactly the bytes asked for, in pieces of bounded size,
 * and report how many arrived and with which code. One test copies from a file in memory; the
 * other wraps such a file so that reading breaks off partway.
 */
#include "platform/copy_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/result_codes.h"
#include "platform/string_file.h"

namespace plumo {
namespace {

// Reads as `inner` does until `fail_at` bytes are read, then fails with `code`.
class FailingFile : public File {
 public:
  FailingFile(std::string content, size_t fail_at, int code)
      : inner_(std::move(content)), left_(fail_at), code_(code) {}
  std::ptrdiff_t Read(char* data, size_t size, int* code) override {
    if (left_ == 0) {
      *code = code_;
      return -1;
    }
    // Capping the request at what is left keeps left_ from wrapping and puts the break at exactly
    // fail_at bytes: after 65536 of 70000, the next read gives at most 4464.
    std::ptrdiff_t got = inner_.Read(data, std::min(size, left_), code);
    if (got > 0) left_ -= static_cast<size_t>(got);
    return got;
  }
  int Write(std::string_view) override { return result_code::kAccessDenied; }
  int Seek(uint64_t offset) override { return inner_.Seek(offset); }
  int Close() override { return 0; }

 private:
  StringFile inner_;
  size_t left_;
  int code_;
};

std::string Pattern(size_t size) {
  std::string text(size, '\0');
  // 65536 leaves 9 when divided by 23, so a full piece skipped or sent twice shifts the letters
  // and breaks the comparison.
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 23);
  return text;
}

TEST(CopyRange, HandsOnTheRangeInPiecesOfAtMost64KiB) {
  const std::string content = Pattern(200 * 1024 + 7);
  struct Case {
    uint64_t from, count, expected;
  } cases[] = {
      {0, UINT64_MAX, content.size()},  // to the end, across several reads
      {10, 65536 * 2 + 1, 65536 * 2 + 1},
      {content.size() - 3, 100, 3},  // a file shorter than asked
      {5, 0, 0},
  };
  for (const Case& c : cases) {
    StringFile file(content);
    ASSERT_EQ(file.Seek(c.from), 0);
    std::string out;
    size_t largest = 0;
    CopiedRange copied = CopyRange(file, c.count, [&](std::string_view piece) {
      largest = std::max(largest, piece.size());
      out += piece;
    });
    EXPECT_EQ(copied.code, 0);
    EXPECT_EQ(copied.bytes, c.expected);
    EXPECT_EQ(out, content.substr(c.from, c.expected));
    EXPECT_LE(largest, 64u * 1024);
  }
}

TEST(CopyRange, StopsAtAFailedReadWithItsCodeOrAReadFailure) {
  // With code 0 the read still returns -1, so the copy must go by the result; going by the code
  // would make the failure look like success.
  for (int code : {result_code::kAccessDenied, 0}) {
    FailingFile file(Pattern(100000), 70000, code);
    std::string out;
    CopiedRange copied = CopyToEnd(file, [&](std::string_view piece) { out += piece; });
    EXPECT_EQ(copied.code, code ? code : result_code::kDiskRead);
    EXPECT_EQ(copied.bytes, 70000u);
    EXPECT_EQ(out, Pattern(70000));
  }
}

}  // namespace
}  // namespace plumo
