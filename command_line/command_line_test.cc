/*
 * Tests the option scan, the answers to help, version and usage errors, and the layout of the box
 * help of two programs. A FakePlatform collects what is written and shown, and its attached and
 * failure fields choose the situation: a stream that is there, missing or failing. The loops build
 * a fresh fake on each pass, so nothing collected carries over to the next.
 */
#include "command_line/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "converter/usage.h"
#include "platform/fake_platform.h"
#include "product/product.h"
#include "rotator/usage.h"

namespace plumo {
namespace {

TEST(ReadRequest, OnlyTheseArgumentsAreOptionsAndTheFirstDecides) {
  struct Case {
    std::vector<const char*> arguments;  // after the program's name
    Request request;
  } cases[] = {
      {{}, Request::kRun},
      {{"--help"}, Request::kHelp},
      {{"-h"}, Request::kHelp},
      {{"--version"}, Request::kVersion},
      {{"--version", "--help"}, Request::kVersion},
      {{"-h", "--version"}, Request::kHelp},
      // What launchers pass, and near misses, are ignored.
      {{"%U"}, Request::kRun},
      {{"C:\\Users\\ada\\inbox.eml", "--help"}, Request::kHelp},
      {{"--HELP"}, Request::kRun},
      {{"-help"}, Request::kRun},
      {{"--help=all"}, Request::kRun},
      {{"-hv"}, Request::kRun},
      {{"-v"}, Request::kRun},
      {{"-V"}, Request::kRun},
      {{"/?"}, Request::kRun},
      {{"help"}, Request::kRun},
      {{""}, Request::kRun},
  };
  for (const Case& c : cases) {
    // ReadRequest skips argv[0], so the program's name goes in front of the arguments that a row
    // lists.
    std::vector<const char*> argv = {"plumo"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // Names the row in a failure message; the brackets make an empty argument visible as [].
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string(" [") + argument + "]";
    EXPECT_EQ(ReadRequest(static_cast<int>(argv.size()), argv.data()), c.request) << shown;
  }
}

TEST(ReadRequest, AnEmptyArgumentVectorRuns) {
  // With argc 0 the scan, which starts at index 1, ends before it reads argv, so the null pointer
  // is not touched.
  const char* const argv[] = {nullptr};
  EXPECT_EQ(ReadRequest(0, argv), Request::kRun);
}

// help and box_help are worded differently, so a test can tell which of the two was used. usage
// keeps its empty default.
const ProgramTexts kTexts = {"Plumo 2.1 (c)", "Usage: plumo\n\nmore\nand more\n", "plumo 2.1\n",
                             "Usage: plumo\n\nmore and more\n"};

TEST(AnswerRequest, WritesTheTextToStandardOutputAndNothingElse) {
  for (Request request : {Request::kHelp, Request::kVersion}) {
    FakePlatform platform;
    EXPECT_EQ(AnswerRequest(platform, request, kTexts), 0);
    // The stream gets help rather than box_help, unchanged and with its last line end.
    EXPECT_EQ(platform.standard_output, request == Request::kHelp ? kTexts.help : kTexts.version);
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(platform.files.empty());
    EXPECT_TRUE(platform.opened.empty());
    EXPECT_TRUE(platform.started.empty());
  }
}

TEST(AnswerRequest, WithoutStandardOutputTheTextIsShownInABox) {
  FakePlatform platform;
  platform.standard_output_attached = false;
  EXPECT_EQ(AnswerRequest(platform, Request::kHelp, kTexts), 0);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].caption, kTexts.caption);
  // box_help has three line ends: the two in the middle become '\r' and the last one is dropped.
  EXPECT_EQ(platform.messages[0].text, "Usage: plumo\r\rmore and more");
  EXPECT_EQ(platform.messages[0].style, MessageStyle::kInformation);
  EXPECT_EQ(platform.standard_output, "");
  EXPECT_TRUE(platform.files.empty());
}

TEST(AnswerUsageError, GoesToStandardErrorOrWhereThereIsNoneToABox) {
  // kTexts has no usage line, so this test takes the rotator's texts, where the usage forms the
  // middle of the expected message.
  const ProgramTexts texts = RotatorTexts();
  const std::string text = "plumo: unknown option -w; did you mean --watch?\n" + texts.usage +
                           "\nRun 'plumo --help' to see the options.\n";
  for (bool attached : {true, false}) {
    FakePlatform platform;
    platform.standard_error_attached = attached;
    // The exit code is 2 whichever way the text goes; only the place where it appears depends on
    // attached.
    EXPECT_EQ(
        AnswerUsageError(platform, texts, "plumo", "unknown option -w; did you mean --watch?"), 2);
    EXPECT_EQ(platform.standard_error, attached ? text : "");
    if (attached) {
      EXPECT_TRUE(platform.messages.empty());
      continue;
    }
    ASSERT_EQ(platform.messages.size(), 1u);
    // Builds the expected box text from the stream text by the same rule: the last line end is cut
    // and the others become '\r'.
    std::string lines = text.substr(0, text.size() - 1);
    std::replace(lines.begin(), lines.end(), '\n', '\r');
    EXPECT_EQ(platform.messages[0].text, lines);
    EXPECT_EQ(platform.messages[0].style, MessageStyle::kWarning);
    EXPECT_TRUE(platform.files.empty());
  }
}

TEST(AnswerRequest, AFailedWriteIsExitCode1) {
  FakePlatform platform;
  // The stream's own failure code, 101 here, is not passed on: the caller sees 1.
  platform.standard_output_failure = 101;
  EXPECT_EQ(AnswerRequest(platform, Request::kVersion, kTexts), 1);
  EXPECT_TRUE(platform.files.empty());
}

// A message box wraps its text itself, in a proportional font, and has no standard
// output: each paragraph is one line, no line is indented, and none speaks of it.
TEST(ProgramTexts, BoxHelpIsLaidOutForABox) {
  const std::pair<ProgramTexts, std::string_view> programs[] = {
      {RotatorTexts(), kRotatorManual}, {ConverterTexts(), kConverterManual}};
  for (const auto& [texts, manual] : programs) {
    // Adds the version text to any failure below, which tells the two programs apart.
    SCOPED_TRACE(texts.version);
    std::istringstream box(texts.box_help);
    std::string previous;
    // previous takes over the line after each pass, so the body sees two neighbouring lines at a
    // time.
    for (std::string line; std::getline(box, line); previous = line) {
      EXPECT_FALSE(line.starts_with(" ")) << line;
      // Two filled lines in a row are allowed only where the second is an option. Any other second
      // line would be a paragraph broken by hand, which the box would then wrap again.
      if (!previous.empty() && !line.empty()) {
        EXPECT_TRUE(line.starts_with("--")) << line;
      }
    }
    EXPECT_EQ(texts.box_help.find("standard output"), std::string::npos);
    // A usage of several lines is one paragraph there.
    EXPECT_TRUE(texts.box_help.starts_with(texts.help.substr(0, texts.help.find('\n'))));
    // The manual comes last, as a paragraph of its own after an empty line.
    EXPECT_TRUE(texts.box_help.ends_with("\n\nThe manual: " + std::string(manual) + "\n"));
  }
}

}  // namespace
}  // namespace plumo
