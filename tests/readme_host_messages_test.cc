// Every message of plumo-thunderbird-host has a row in README.md's table of them.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <variant>

#include "host/host_answer.h"
#include "host/host_request.h"
#include "host/messages.h"
#include "product/product.h"

namespace plumo {
namespace {

std::string Readme() {
  std::ifstream in(README_PATH, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether a table row begins with `message`.
testing::AssertionResult HasRow(const std::string& message) {
  static const std::string readme = Readme();
  // The line feed and both bars tie the message to the whole first cell of a row, so a mention
  // elsewhere does not count.
  if (readme.find("\n| " + message + " |") != std::string::npos) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "no README table row begins with " << message;
}

std::string RequestErrorOf(const std::string& json) {
  // std::get throws if the request is accepted, so a sample that stops being an error fails the
  // test.
  return std::get<RequestError>(ParseHostRequest(json)).text;
}

TEST(ReadmeHostMessagesTest, EveryMessageHasItsRow) {
  using namespace host_message;
  for (const std::string& message : {
           OversizedRequest(90001),
           TruncatedRequest(),
           NoHomeStore(),
           RelativeStore("PATH"),
           ReadFailed(90001),
           WriteFailed(90001),
           RequestErrorOf("x"),
           RequestErrorOf("[]"),
           RequestErrorOf(R"({"store":1})"),
           RequestErrorOf(R"({"to":1})"),
           RequestErrorOf(R"({"kind":"VALUE"})"),
           RequestErrorOf(R"({"format":"VALUE"})"),
           RequestErrorOf(R"({"store":"\u0000"})"),
       }) {
    std::string row = message;
    // Turns the sample values back into the README's names, the first occurrence of each only: a
    // message that says 90001 is looked up with N there.
    for (const auto& [sample, name] : {std::pair<std::string, std::string>{"90001", "N"},
                                       {"65536", "M"},
                                       {std::string(kHomeStore), "HOME_STORE"}}) {
      if (const size_t at = row.find(sample); at != std::string::npos) {
        row.replace(at, sample.size(), name);
      }
    }
    EXPECT_TRUE(HasRow(row));
  }
  // 2 << 20 is 2097152 bytes, enough to make the answer an error instead of the signature. The
  // length in it depends on the encoding, so the fixed words are checked here and the row is
  // looked up separately with N.
  const std::string too_long = AnswerJson(HostAnswer::Text(std::string(2 << 20, 'x'), 0));
  EXPECT_NE(too_long.find("more than Thunderbird takes from a host"), std::string::npos);
  EXPECT_TRUE(HasRow("the signature is N bytes long, more than Thunderbird takes from a host"));
}

}  // namespace
}  // namespace plumo
