#include "signature/entry_reserve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "store/line_rules.h"

namespace plumo {
namespace {

// What Expected says after each of the entries of a body of `entries` entries of
// `line`, read from its start.
std::vector<size_t> ExpectedAfterEach(const std::string& line, size_t entries) {
  FakePlatform platform;
  std::string body;
  for (size_t i = 0; i < entries; ++i) body += line + "\r\n;\r\n";
  platform.files["Plumo.ini"] = body;
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("Plumo.ini", &code), &result);
  const EntryReserve reserve(reader);
  std::vector<size_t> expected;
  std::string spill;
  while (!reader.AtEnd()) {
    if (IsSeparator(reader.NextLine(kSignatureLineLimit, &spill))) {
      expected.push_back(reserve.Expected(reader.Tell(), expected.size() + 1));
    }
  }
  return expected;
}

TEST(EntryReserve, GuessesOnceFromTheFirstEntriesWithATenthToSpare) {
  const std::vector<size_t> even = ExpectedAfterEach("an entry of even length", 10240);
  for (size_t i = 0; i < even.size(); ++i) {
    if (i + 1 == EntryReserve::kSample) {
      EXPECT_GE(even[i], 10240u);
      EXPECT_LE(even[i], 11264u + 1);
    } else {
      ASSERT_EQ(even[i], 0u) << "after entry " << i + 1;
    }
  }
  // A store that ends with its sample needs no more room.
  const std::vector<size_t> sample = ExpectedAfterEach("x", EntryReserve::kSample);
  EXPECT_EQ(sample.back(), 0u);
}

}  // namespace
}  // namespace plumo
