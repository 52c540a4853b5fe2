/*
 * Checks the built help and version texts, since their endings and numbers come from product
 * constants.
 */
#include "converter/usage.h"

#include <gtest/gtest.h>

#include <sstream>

#include "product/product.h"

namespace plumo {
namespace {

TEST(ConverterTexts, FitATerminalAndSayWhereToReadMore) {
  ProgramTexts texts = ConverterTexts();
  std::istringstream help(texts.help);
  // At 79 characters a line leaves the last column of an 80-column terminal free.
  for (std::string line; std::getline(help, line);) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_TRUE(texts.help.ends_with("\nThe manual: " + std::string(kConverterManual) + "\n"));
  EXPECT_TRUE(texts.version.starts_with("plumo1_2 (Plumo) 2.1\nCopyright (c) ")) << texts.version;
}

}  // namespace
}  // namespace plumo
