#include "converter/usage.h"

#include <gtest/gtest.h>

#include <sstream>

#include "product/product.h"

namespace plumo {
namespace {

TEST(ConverterTexts, FitATerminalAndSayWhereToReadMore) {
  ProgramTexts texts = ConverterTexts();
  std::istringstream help(texts.help);
  for (std::string line; std::getline(help, line);) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_TRUE(texts.help.ends_with("\nThe manual: " + std::string(kConverterManual) + "\n"));
  EXPECT_TRUE(texts.version.starts_with("plumo1_2 (Plumo) 2.1\nCopyright (c) ")) << texts.version;
}

// A message box wraps its text itself, in a proportional font, and has no standard
// output: each paragraph is one line, no line is indented, and none speaks of it.
TEST(ConverterTexts, BoxHelpIsLaidOutForABox) {
  ProgramTexts texts = ConverterTexts();
  std::istringstream box(texts.box_help);
  std::string previous;
  for (std::string line; std::getline(box, line); previous = line) {
    EXPECT_FALSE(line.starts_with(" ")) << line;
    if (!previous.empty() && !line.empty()) {
      EXPECT_TRUE(line.starts_with("--")) << line;
    }
  }
  EXPECT_EQ(texts.box_help.find("standard output"), std::string::npos);
  EXPECT_EQ(texts.box_help.substr(0, texts.box_help.find('\n')),
            texts.help.substr(0, texts.help.find('\n')));
  EXPECT_TRUE(texts.box_help.ends_with("\n\nThe manual: " + std::string(kConverterManual) + "\n"));
}

}  // namespace
}  // namespace plumo
