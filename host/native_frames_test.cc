/*
 * Checks FrameReader against an input that hands out its bytes in pieces of a chosen size, as a
 * pipe may, and checks FrameOf byte for byte. One table of streams is run with several piece sizes
 * and must give the same frames each time. Further tests cover the byte order, the memory used for
 * an oversized frame and a failing read.
 */
#include "host/native_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace plumo {
namespace {

// Standard input as a pipe gives it: at most `piece` bytes a read, then `code` once the
// content is used up, if one is given.
class PipeInput : public File {
 public:
  PipeInput(std::string content, size_t piece, int code = 0)
      : content_(std::move(content)), piece_(piece), code_(code) {}
  std::ptrdiff_t Read(char* data, size_t size, int* code) override {
    // The smallest of the three wins, so a read never goes past the content; once that is used up,
    // n is 0, which means the end unless a code was given.
    const size_t n = std::min({size, piece_, content_.size() - at_});
    if (n == 0 && code_ != 0) {
      *code = code_;
      return -1;
    }
    std::memcpy(data, content_.data() + at_, n);
    at_ += n;
    // Records the size asked for, not the bytes given, because the request shows how large a
    // buffer the reader holds.
    largest_read_ = std::max(largest_read_, size);
    return static_cast<std::ptrdiff_t>(n);
  }
  int Write(std::string_view) override { return 5; }
  int Seek(uint64_t) override { return 5; }
  int Close() override { return 0; }
  size_t largest_read() const { return largest_read_; }

 private:
  std::string content_;
  size_t piece_;
  int code_;
  size_t at_ = 0;
  size_t largest_read_ = 0;
};

// A bare length, for frames whose body is shorter than announced or not made by FrameOf.
std::string Length(uint32_t length) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &length, 4);
  return bytes;
}

using Kind = Frame::Kind;

struct Expected {
  Kind kind;
  std::string body;
};

struct FramesCase {
  const char* name;
  std::string input;
  std::vector<Expected> frames;  // after them, the end
};

TEST(FrameReaderTest, ReadsFramesHoweverThePipeSplitsThem) {
  const std::string big(kLongestRequest, 'x');
  const FramesCase cases[] = {
      {"no input", "", {}},
      {"one frame", FrameOf("{}"), {{Kind::kMessage, "{}"}}},
      {"two frames",
       FrameOf("{\"a\":1}") + FrameOf("[]"),
       {{Kind::kMessage, "{\"a\":1}"}, {Kind::kMessage, "[]"}}},
      {"an empty frame", FrameOf(""), {{Kind::kMessage, ""}}},
      {"the longest request",
       FrameOf(big) + FrameOf("{}"),
       {{Kind::kMessage, big}, {Kind::kMessage, "{}"}}},
      {"one byte too long, then one read on",
       FrameOf(big + "x") + FrameOf("{}"),
       {{Kind::kOversized, ""}, {Kind::kMessage, "{}"}}},
      {"a length cut short", std::string("\x02\x00", 2), {{Kind::kTruncated, ""}}},
      {"a body cut short", Length(10) + "{}", {{Kind::kTruncated, ""}}},
      {"an oversized body cut short", Length(4000000000u) + "{}", {{Kind::kTruncated, ""}}},
  };
  // One byte a read splits even the length; 3 splits it into 3 and 1; 4096 is the size of the
  // reader's discard buffer; 1 << 20 is more than any stream in the table, so the pipe sets no
  // limit there.
  for (size_t piece : {size_t{1}, size_t{3}, size_t{4096}, size_t{1} << 20}) {
    for (const FramesCase& c : cases) {
      PipeInput input(c.input, piece);
      FrameReader reader(input);
      for (const Expected& expected : c.frames) {
        const Frame frame = reader.Next();
        EXPECT_EQ(frame.kind, expected.kind) << c.name << ", " << piece << " a read";
        EXPECT_EQ(frame.body, expected.body) << c.name << ", " << piece << " a read";
      }
      // A cut-off frame has used up the input, so the end must follow it as well.
      EXPECT_EQ(reader.Next().kind, Kind::kEnd) << c.name << ", " << piece << " a read";
    }
  }
}

TEST(FrameReaderTest, ReadsTheLengthInTheMachinesOwnOrder) {
  uint32_t length = 2;
  std::string input(reinterpret_cast<const char*>(&length), 4);
  PipeInput pipe(input + "[]", 64);
  EXPECT_EQ(FrameReader(pipe).Next().body, "[]");
}

TEST(FrameReaderTest, ReadsPastAnOversizedRequestWithoutHoldingIt) {
  PipeInput input(Length(5000000) + std::string(5000000, ' ') + FrameOf("{}"), 1 << 20);
  FrameReader reader(input);
  const Frame oversized = reader.Next();
  EXPECT_EQ(oversized.kind, Kind::kOversized);
  EXPECT_EQ(oversized.length, 5000000u);
  // Had the 5000000 bytes been read straight into a body, a single read would have asked for far
  // more than 4096.
  EXPECT_LE(input.largest_read(), 4096u);
  EXPECT_EQ(reader.Next().body, "{}");
}

TEST(FrameReaderTest, ReportsAFailedRead) {
  // Ten bytes are announced and one arrives before code 109, so the frame must count as a failed
  // read and not as a truncated one.
  PipeInput input(Length(10) + "{", 64, 109);
  const Frame frame = FrameReader(input).Next();
  EXPECT_EQ(frame.kind, Kind::kReadFailed);
  EXPECT_EQ(frame.code, 109);
}

TEST(FrameOfTest, PutsTheLengthBeforeTheJson) {
  // {"none":true} is 13 bytes long.
  EXPECT_EQ(FrameOf("{\"none\":true}"), Length(13) + "{\"none\":true}");
}

}  // namespace
}  // namespace plumo
