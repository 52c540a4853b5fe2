// The vector line-start scan stops where the scalar one does, with the same count and
// state, at every alignment of the text and cut in two at every point; and the lines it
// counts in a CR LF text are the reference splitter's lines that begin with ';'.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "store/line_ends.h"
#include "store/line_rules.h"
#include "store/line_start_scan.h"

namespace {

using namespace plumo;

LineStartScan ScanInTwo(LineStartScanner scan, const char* begin, const char* cut, const char* end,
                        int64_t count, LineEnds ends) {
  LineStartScan head = scan(begin, cut, kSeparator, count, LineState(), ends);
  if (head.stop != cut || head.found == count || head.end_of_text) return head;
  LineStartScan tail = scan(cut, end, kSeparator, count - head.found, head.state, ends);
  tail.found += head.found;
  if (!tail.last) tail.last = head.last;
  return tail;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LineStartScanner vector = VectorLineStartScanner();
  if (size < 1 || !vector) return 0;
  const LineEnds ends = data[0] & 1 ? LineEnds::kLf : LineEnds::kCrLf;
  const int64_t count = data[0] >> 1 == 127 ? INT64_MAX : data[0] >> 1;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  // Each copy in memory of exactly its size, so that reading past it is caught.
  for (size_t offset = 0; offset < 64; ++offset) {
    std::unique_ptr<char[]> memory(new char[offset + text.size()]);
    char* begin = memory.get() + offset;
    std::memcpy(begin, text.data(), text.size());
    const char* end = begin + text.size();
    const LineStartScan want = ScanLineStartsScalar(begin, end, kSeparator, count, {}, ends);
    FUZZ_CHECK(vector(begin, end, kSeparator, count, {}, ends) == want);
    if (offset > 0) continue;
    for (const char* cut = begin; cut <= end; ++cut) {
      FUZZ_CHECK(ScanInTwo(vector, begin, cut, end, count, ends) == want);
      FUZZ_CHECK(ScanInTwo(ScanLineStartsScalar, begin, cut, end, count, ends) == want);
    }
    // The reference decides the convention by the first line end, and passes over a
    // byte-order mark: where it reads the text the scan's way, the counts agree.
    const LineEnds own = ReferenceIsLfFile(text) ? LineEnds::kLf : LineEnds::kCrLf;
    if (ends == own && !text.starts_with(kByteOrderMark)) {
      int64_t separators = 0;
      for (const std::string& line : ReferenceLines(text)) separators += IsSeparator(line);
      FUZZ_CHECK(want.found == std::min(count, separators));
    }
  }
  return 0;
}
