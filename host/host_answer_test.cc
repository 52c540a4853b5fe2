/*
 * Compares answers with their exact JSON, then tries the length limit from both sides. The keys
 * are expected in alphabetical order, as nlohmann::json sorts them.
 */
#include "host/host_answer.h"

#include <gtest/gtest.h>

#include "host/native_frames.h"

namespace plumo {
namespace {

TEST(AnswerJsonTest, WritesEachKindOfAnswer) {
  const struct {
    HostAnswer answer;
    const char* json;
  } cases[] = {
      {HostAnswer::Text("-- \r\nJane\r\n", 2), R"({"rule":2,"text":"-- \nJane\n"})"},
      {HostAnswer::Text("\x93Hi\x94 \"there\"\n", 0), R"({"rule":null,"text":"“Hi” \"there\"\n"})"},
      {HostAnswer::Text("", 0), R"({"rule":null,"text":""})"},
      {HostAnswer::None(3), R"({"none":true,"rule":3})"},
      {HostAnswer::RuleOnly(0), R"({"rule":null})"},
      {HostAnswer::RuleOnly(1), R"({"rule":1})"},
      {HostAnswer::Error("cannot read /home/j\xF6rg/Plumo.ini"),
       R"({"error":"cannot read /home/jörg/Plumo.ini"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(AnswerJson(c.answer), c.json);
}

TEST(AnswerJsonTest, AnAnswerThunderbirdWouldRefuseBecomesAnError) {
  const std::string fits(kLongestAnswer - 30, 'x');
  // The object around the text, {"rule":null,"text":""}, is 23 bytes, so this answer ends 7 bytes
  // under the limit and passes unchanged.
  EXPECT_EQ(AnswerJson(HostAnswer::Text(fits, 0)).size(), kLongestAnswer - 30 + 23);
  // Here the text alone fills the limit, and the 23 bytes around it take the JSON over.
  const std::string json = AnswerJson(HostAnswer::Text(std::string(kLongestAnswer, 'x'), 0));
  EXPECT_EQ(
      json,
      R"({"error":"the signature is 1048576 bytes long, more than Thunderbird takes from a host"})");
}

}  // namespace
}  // namespace plumo
