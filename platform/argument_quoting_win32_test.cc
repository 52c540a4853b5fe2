/*
 * Compares the written text alone; no program is started to split it again.
 */
#include "platform/argument_quoting_win32.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

TEST(ArgumentQuoting, CommandLineArgumentsComeBackAsTheyWere) {
  struct Case {
    std::string argument, written;
  } cases[] = {{"plain", "plain"},
               {"", "\"\""},
               {"two words", "\"two words\""},
               {"say \"hi\"", "\"say \\\"hi\\\"\""},
               {"C:\\dir\\", "C:\\dir\\"},
               {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
               {"a\\\"b", "\"a\\\\\\\"b\""}};
  for (const Case& c : cases)
    EXPECT_EQ(QuoteCommandLineArgument(c.argument), c.written) << c.argument;
}

}  // namespace
}  // namespace plumo
