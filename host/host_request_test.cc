/*
 * Checks ParseHostRequest through two tables: requests that must be read, with the value expected
 * in each compared field, and texts that must be refused, with the exact words of the error. The
 * variant is asserted to hold the right alternative before std::get opens it, since std::get
 * throws on the wrong one. Each check prints the JSON, so a failure names its row.
 */
#include "host/host_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plumo {
namespace {

// `to` lists the To addresses and then the Cc ones, the order in which the parser must join them.
struct RequestCase {
  const char* json;
  std::optional<std::string> store;
  std::vector<std::string> to;
  std::string from;
  MessageKind kind;
  bool html;
};

TEST(ParseHostRequestTest, ReadsEveryFieldAndLeavesOutTheUnknown) {
  // The first two rows expect the same values: a field left out and a field given as null must not
  // differ.
  const RequestCase cases[] = {
      {"{}", std::nullopt, {}, "", MessageKind::kNew, false},
      {R"({"store":null,"from":null,"to":null,"cc":null,"kind":null,"format":null})",
       std::nullopt,
       {},
       "",
       MessageKind::kNew,
       false},
      {R"({"store":"/home/jane/Plumo.ini","from":"Jane <jane@home.example>",
          "to":["a@work.example","b@x.example"],"cc":["c@y.example"],
          "kind":"reply","format":"html"})",
       "/home/jane/Plumo.ini",
       {"a@work.example", "b@x.example", "c@y.example"},
       "Jane <jane@home.example>",
       MessageKind::kReply,
       true},
      {R"({"kind":"forward","format":"plain","subject":"not sent","future":{"x":[1]}})",
       std::nullopt,
       {},
       "",
       MessageKind::kForward,
       false},
      {R"({"store":"C:\\Users\\Jane\\Plumo.ini","to":["Zoë <zoe@b.example>"]})",
       "C:\\Users\\Jane\\Plumo.ini",
       {"Zoë <zoe@b.example>"},
       "",
       MessageKind::kNew,
       false},
  };
  for (const RequestCase& c : cases) {
    const auto parsed = ParseHostRequest(c.json);
    // ASSERT leaves the whole test at the first row that fails, so later rows are not tried.
    ASSERT_TRUE(std::holds_alternative<HostRequest>(parsed)) << c.json;
    const HostRequest& request = std::get<HostRequest>(parsed);
    EXPECT_EQ(request.store, c.store) << c.json;
    EXPECT_EQ(request.message.to, c.to) << c.json;
    EXPECT_EQ(request.message.from, c.from) << c.json;
    EXPECT_EQ(request.message.kind, c.kind) << c.json;
    EXPECT_EQ(request.html, c.html) << c.json;
  }
}

TEST(ParseHostRequestTest, RefusesWhatIsNoRequestAndSaysWhy) {
  const struct {
    std::string json;
    const char* error;
  } cases[] = {
      {"", "the request is no JSON"},
      {"{\"to\":[", "the request is no JSON"},
      {"{} {}", "the request is no JSON"},
      {"{\"to\":\"\xE9\"}", "the request is no JSON"},  // not UTF-8
      {"[]", "the request is no JSON object"},
      {"\"a@b.example\"", "the request is no JSON object"},
      {"null", "the request is no JSON object"},
      {R"({"store":3})", "\"store\" must be a string or null"},
      {R"({"from":["a@b"]})", "\"from\" must be a string or null"},
      {R"({"to":"a@b"})", "\"to\" must be a list of addresses"},
      {R"({"cc":[1]})", "\"cc\" must be a list of addresses"},
      {R"({"kind":"draft"})",
       "unknown \"kind\" \"draft\"; it is one of \"new\", \"reply\", \"forward\""},
      {R"({"kind":"Reply"})",
       "unknown \"kind\" \"Reply\"; it is one of \"new\", \"reply\", \"forward\""},
      {R"({"format":"rtf"})", "unknown \"format\" \"rtf\"; it is one of \"plain\", \"html\""},
      {R"({"store":"/tmp/a\u0000/etc/Plumo.ini"})", "\"store\" holds a NUL character"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseHostRequest(c.json);
    ASSERT_TRUE(std::holds_alternative<RequestError>(parsed)) << c.json;
    EXPECT_EQ(std::get<RequestError>(parsed).text, c.error) << c.json;
  }
}

}  // namespace
}  // namespace plumo
