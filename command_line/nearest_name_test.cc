/*
 * Runs NearestName over typed words against a list of commands or of options, and compares the
 * suggestion, or nullopt for none. The rows cover a missing letter, swapped neighbours, a wrong
 * letter, beginnings of names, and words near to nothing.
 */
#include "command_line/nearest_name.h"

#include <gtest/gtest.h>

#include <vector>

namespace plumo {
namespace {

TEST(NearestName, FindsTheNameATypoWasMeantToBe) {
  const std::vector<std::string> names = {"init",   "list",   "show",   "add",     "replace",
                                          "remove", "edit",   "header", "get",     "set",
                                          "import", "export", "check",  "preview", "gui"};
  const std::vector<std::string> options = {"--help", "--version", "--watch", "--every", "--stop"};
  struct Case {
    std::string typed;
    const std::vector<std::string>* names;
    std::optional<std::string> meant;
  } cases[] = {
      {"lst", &names, "list"},
      {"lsit", &names, "list"},
      {"improt", &names, "import"},
      {"prevew", &names, "preview"},
      {"chek", &names, "check"},
      {"rem", &names, "remove"},     // the only name it begins
      {"re", &names, std::nullopt},  // replace or remove
      {"xyz", &names, std::nullopt},
      {"", &names, std::nullopt},
      {"sat", &names, "set"},
      {"--wacth", &options, "--watch"},
      {"--stpo", &options, "--stop"},
      {"--ever", &options, "--every"},
      {"--verison", &options, "--version"},
      {"--frobnicate", &options, std::nullopt},
  };
  // "rem" has three letters, so one edit is allowed and no name is that near; "remove" comes from
  // the search by beginning. "re" begins two names there, which gives nullopt.
  for (const Case& c : cases) {
    EXPECT_EQ(NearestName(c.typed, *c.names), c.meant) << c.typed;
  }
}

}  // namespace
}  // namespace plumo
