/*
 * Runs the host against a FakePlatform, with StringFile in place of the pipes. The RunHost tests
 * feed whole byte streams and check the answers, the exit status and what reaches standard error.
 * The AnswerRequest tests skip the framing and check which rule and text a store gives, and which
 * files a draw leaves behind. Answers decodes the output with the same FrameReader that the host
 * uses for its input.
 */
#include "host/host_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/native_frames.h"
#include "platform/fake_platform.h"
#include "platform/string_file.h"
#include "product/product.h"

namespace plumo {
namespace {

// A frame's length without its body, so that a row can announce more bytes than follow. The bytes
// are copied in the machine's own order, as FrameReader reads them.
std::string Length(uint32_t length) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &length, 4);
  return bytes;
}

// The JSON of each frame in `output`, which must hold whole frames only.
std::vector<std::string> Answers(const std::string& output) {
  std::vector<std::string> answers;
  StringFile file(output);
  FrameReader reader(file);
  for (Frame frame = reader.Next(); frame.kind != Frame::Kind::kEnd; frame = reader.Next()) {
    // EXPECT and not ASSERT, since ASSERT needs a function that returns void. A broken frame is
    // reported and its empty body still goes into the list, so the comparison in the caller fails
    // too.
    EXPECT_EQ(frame.kind, Frame::Kind::kMessage);
    answers.push_back(frame.body);
  }
  return answers;
}

// One run of the host: the raw bytes on its input, the JSON of each answer in order, and the exit
// status.
struct RunCase {
  const char* name;
  std::string input;
  std::vector<std::string> answers;
  int status;
};

TEST(RunHostTest, AnswersEachRequestInOrderAndReadsOnPastBadOnes) {
  // A relative store is refused before a file is looked at, so this request gives a known answer
  // on an empty platform. Placed after a bad frame, it shows that the reader found the next
  // frame's start.
  const std::string relative = R"({"store":"Plumo.ini"})";
  const std::string relative_answer =
      R"({"error":"the store Plumo.ini is no full path; name it from the root"})";
  // The status is 1 only in the two rows whose input ends inside a frame: one announces 100 bytes
  // and brings 9, the other has one byte of a length's four. Both still get an answer. The
  // oversized row announces 65536 + 1 = 65537 bytes and sends them all, so the request behind it
  // is read as usual.
  const RunCase cases[] = {
      {"no input", "", {}, 0},
      {"no json",
       FrameOf("{\"to\":") + FrameOf(relative),
       {R"({"error":"the request is no JSON"})", relative_answer},
       0},
      {"no object",
       FrameOf("[\"a@b.example\"]") + FrameOf(relative),
       {R"({"error":"the request is no JSON object"})", relative_answer},
       0},
      {"a wrong type",
       FrameOf(R"({"to":"a@b.example"})"),
       {R"({"error":"\"to\" must be a list of addresses"})"},
       0},
      {"an unknown kind",
       FrameOf(R"({"kind":"draft","store":"/x"})"),
       {R"({"error":"unknown \"kind\" \"draft\"; it is one of \"new\", \"reply\", \"forward\""})"},
       0},
      {"oversized",
       Length(kLongestRequest + 1) + std::string(kLongestRequest + 1, '{') + FrameOf(relative),
       {R"({"error":"the request is 65537 bytes long; at most 65536 are read"})", relative_answer},
       0},
      {"an unknown field",
       FrameOf(R"({"store":"Plumo.ini","subject":"Hello"})"),
       {relative_answer},
       0},
      {"cut short",
       FrameOf(relative) + Length(100) + "{\"store\":",
       {relative_answer, R"({"error":"the request ended before its announced length"})"},
       1},
      {"a length cut short",
       FrameOf(relative) + "\x10",
       {relative_answer, R"({"error":"the request ended before its announced length"})"},
       1},
  };
  for (const RunCase& c : cases) {
    FakePlatform platform;
    StringFile input(c.input);
    std::string output;
    StringFile sink(&output);
    EXPECT_EQ(RunHost(platform, input, sink), c.status) << c.name;
    EXPECT_EQ(Answers(output), c.answers) << c.name;
    // The frames belong in the file passed as output; RunHost must not reach for the platform's
    // standard output itself.
    EXPECT_TRUE(platform.standard_output.empty()) << c.name;
  }
}

// FakePlatform is left without a home store here, so a null store has nothing to fall back on.
TEST(RunHostTest, ANullStoreWithoutAHomeStoreIsAnError) {
  FakePlatform platform;
  const HostAnswer answer = AnswerRequest(platform, R"({"store":null})");
  EXPECT_EQ(answer.kind, HostAnswer::Kind::kError);
  EXPECT_EQ(answer.text, "no store named, and the system does not tell where the home store " +
                             std::string(kHomeStore) + " is");
}

// One entry for each tag, so that each rule's choice is certain.
constexpr const char* kRulesStore =
    "[Rules]\r\n"
    "to:*@work.example = #work\r\n"
    "reply = #short\r\n"
    "from:*@quiet.example = none\r\n"
    "to:*@list.example = #nothing lines<=1\r\n"
    "[Header]\r\n-- \r\nAda\r\n;\r\n\r\n[Body]\r\n;\r\n"
    "work entry\r\n; #work\r\n"
    "short entry\r\n; #short\r\n";

TEST(RunHostTest, DrawsByTheStoresRulesAsPlumoPrintDoes) {
  const struct {
    const char* request;
    const char* answer;
  } cases[] = {
      {R"({"store":"/m/Plumo.ini","to":["Bob <bob@work.example>"]})",
       R"({"rule":1,"text":"-- \nAda\nwork entry\n"})"},
      {R"({"store":"/m/Plumo.ini","to":["x@y.example"],"cc":["c@WORK.example"]})",
       R"({"rule":1,"text":"-- \nAda\nwork entry\n"})"},
      {R"({"store":"/m/Plumo.ini","to":["x@y.example"],"kind":"reply"})",
       R"({"rule":2,"text":"-- \nAda\nshort entry\n"})"},
      {R"({"store":"/m/Plumo.ini","to":["a@work.example"],"kind":"reply"})",
       R"({"rule":1,"text":"-- \nAda\nwork entry\n"})"},
      {R"({"store":"/m/Plumo.ini","from":"me@quiet.example","kind":"forward"})",
       R"({"none":true,"rule":3})"},
      {R"({"store":null,"to":["a@work.example"]})",
       R"({"rule":1,"text":"-- \nAda\nwork entry\n"})"},
      // The rule alone, for the add-on's look at send: nothing drawn, no round kept.
      {R"({"store":"/m/Plumo.ini","to":["a@work.example"],"draw":false})", R"({"rule":1})"},
      {R"({"store":"/m/Plumo.ini","to":["x@y.example"],"draw":false})", R"({"rule":null})"},
  };
  for (const auto& c : cases) {
    // A fresh platform for each row, so that the state file of an earlier draw can neither steer a
    // later one nor be taken for its own.
    FakePlatform platform;
    platform.files["/m/Plumo.ini"] = kRulesStore;
    platform.home_store = "/m/Plumo.ini";
    EXPECT_EQ(AnswerJson(AnswerRequest(platform, c.request)), c.answer) << c.request;
    EXPECT_EQ(platform.files["/m/Plumo.ini"], kRulesStore);
    // The request's own text tells which rows ask for the rule alone; those must not leave a state
    // file beside the store.
    if (std::string_view(c.request).find("\"draw\":false") != std::string_view::npos) {
      EXPECT_FALSE(platform.files.contains("/m/Plumo.ini.seen")) << c.request;
    }
  }
}

// Rule 4 matches the recipient but asks for a tag that no entry has. The message still gets a
// signature, and the words about the dropped filter go to standard error, not into the answer.
TEST(RunHostTest, NothingLeftRelaxesTheRuleAndSaysSoOnStandardError) {
  FakePlatform platform;
  platform.files["/m/Plumo.ini"] = kRulesStore;
  const HostAnswer answer =
      AnswerRequest(platform, R"({"store":"/m/Plumo.ini","to":["l@list.example"]})");
  EXPECT_EQ(answer.kind, HostAnswer::Kind::kText);
  EXPECT_EQ(platform.standard_error, "no entry passes #nothing lines<=1; drawn without them\n");
}

TEST(RunHostTest, StoresThatCannotBeReadAreErrorsInPlumosWords) {
  const struct {
    std::string store;
    const char* error;
  } cases[] = {
      {"[Rules]\r\nto:*@work.example #work\r\n[Header]\r\n;\r\n[Body]\r\n;\r\nx\r\n;\r\n",
       "line 2"},
      {"[Header]\r\n-- \r\n;\r\n", "[Body]"},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    platform.files["/m/Plumo.ini"] = c.store;
    const HostAnswer answer = AnswerRequest(platform, R"({"store":"/m/Plumo.ini"})");
    EXPECT_EQ(answer.kind, HostAnswer::Kind::kError);
    EXPECT_NE(answer.text.find(c.error), std::string::npos) << answer.text;
  }
  FakePlatform platform;
  // This platform has no files at all; the error must at least name the folder that was searched.
  const HostAnswer missing = AnswerRequest(platform, R"({"store":"/m/mine.ini"})");
  EXPECT_EQ(missing.kind, HostAnswer::Kind::kError);
  EXPECT_NE(missing.text.find("/m"), std::string::npos) << missing.text;
}

// Five entries and five requests: the set reaches size 5 only if no entry came twice.
// AnswerRequest builds its RoundOnlyPlatform anew each time, so the round can go on only through
// the state file kept in `platform`.
TEST(RunHostTest, ARoundGoesOnAcrossRequestsAndWritesNothingElse) {
  FakePlatform platform;
  std::string store =
      "[Files]\r\nRev=1\r\nSigFile=sig.txt\r\n[Header]\r\n-- \r\n;\r\n[Body]\r\n;\r\n";
  for (int i = 1; i <= 5; ++i) store += "entry " + std::to_string(i) + "\r\n;\r\n";
  platform.files["/m/Plumo.ini"] = store;
  std::set<std::string> drawn;
  for (int i = 0; i < 5; ++i) {
    // Each draw gets a clock reading of its own, so the requests are not all made at the same
    // moment.
    platform.clock_readings = {{12, 0, i, 0}};
    drawn.insert(AnswerRequest(platform, R"({"store":"/m/Plumo.ini"})").text);
  }
  EXPECT_EQ(drawn.size(), 5u);
  // The store names a SigFile, sig.txt, yet only the store and its state file may exist after the
  // draws.
  for (const auto& [path, content] : platform.files) {
    EXPECT_TRUE(path == "/m/Plumo.ini" || path == "/m/Plumo.ini.seen") << path;
  }
  EXPECT_EQ(platform.files["/m/Plumo.ini"], store);
}

// Two requests wait, but the message appears once: the host stops at the first answer it cannot
// write and does not go on to the second.
TEST(RunHostTest, AFailedWriteEndsTheHost) {
  FakePlatform platform;
  StringFile input(FrameOf("{}") + FrameOf("{}"));
  StringFile closed(std::string{});  // refuses writes, as a closed pipe does
  EXPECT_EQ(RunHost(platform, input, closed), 1);
  EXPECT_EQ(platform.standard_error, "plumo-thunderbird-host: writing an answer failed (code 5)\n");
}

// The failure strikes before the first request is whole, so nothing is answered. The exact text on
// standard error also shows that it is told apart from an input that merely ended early.
TEST(RunHostTest, AFailedReadEndsTheHost) {
  FakePlatform platform;
  platform.files["/in"] = FrameOf("{}");
  platform.read_failures_after["/in"] = 2;
  int code = 0;
  auto input = platform.OpenForReading("/in", &code);
  std::string output;
  StringFile sink(&output);
  EXPECT_EQ(RunHost(platform, *input, sink), 1);
  EXPECT_EQ(platform.standard_error,
            "plumo-thunderbird-host: reading the requests failed (code 100)\n");
  EXPECT_TRUE(output.empty());
}

}  // namespace
}  // namespace plumo
