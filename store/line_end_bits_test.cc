#include "store/line_end_bits.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace plumo {
namespace {

// The masks, one byte at a time.
std::vector<uint64_t> Model(const std::string& bytes, LineEnds ends) {
  std::vector<uint64_t> masks((bytes.size() + 63) / 64);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const bool end = bytes[i] == '\r' || (ends == LineEnds::kLf && bytes[i] == '\n');
    masks[i / 64] |= uint64_t{end} << i % 64;
  }
  return masks;
}

TEST(LineEndBits, MarksEachCrAndInAnLfFileEachLf) {
  std::mt19937 random(3);
  const char bytes[] = {'a', '\r', '\n', '\x1A', '\0', '\xFF', '\x8D', '\x0A'};
  for (LineEnds ends : {LineEnds::kCrLf, LineEnds::kLf}) {
    // Every size of a last, short mask, and ranges that start at every offset of a word.
    for (size_t size = 0; size <= 200; ++size) {
      std::string text(size + 7, 'x');
      for (char& c : text) c = bytes[random() % std::size(bytes)];
      for (size_t from : {size_t{0}, size_t{3}, size_t{7}}) {
        const std::string range = text.substr(from, size);
        // One mask more than needed, which must be left as it was.
        std::vector<uint64_t> masks((size + 63) / 64 + 1, 0x5A5A);
        LineEndBits(text.data() + from, size, ends, masks.data());
        std::vector<uint64_t> expected = Model(range, ends);
        expected.push_back(0x5A5A);
        ASSERT_EQ(masks, expected) << "size " << size << " from " << from;
      }
    }
  }
}

}  // namespace
}  // namespace plumo
