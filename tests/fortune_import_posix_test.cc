// plumo-edit import on a fortune file as Debian ships it, overstrike and all.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/editor_e2e_fixture.h"

namespace plumo {
namespace {

constexpr char kScience[] = "/usr/share/games/fortunes/science";

TEST_F(EditorEndToEnd, ImportDropsTheOverstrikeOfDebiansScienceFortunes) {
  if (!std::filesystem::exists(kScience)) {
    if (std::getenv("PLUMO_REQUIRE_FORTUNES")) FAIL() << kScience << " is missing";
    GTEST_SKIP() << kScience << " is missing: install the Debian package fortunes";
  }
  const std::string original = ReadWholeFile(kScience);
  ASSERT_NE(original.find("_\bA = _\bX + _\bY + _\bZ"), std::string::npos)
      << "the file no longer holds the overstrike this test is about";
  Init({"--lf"});
  ProgramRun run = Edit({"import", kScience});
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  // 32 runs of backspaces: grep -ao $'\b\+' science | wc -l
  EXPECT_NE(run.standard_error.find("; dropped 32 overstrike runs (underlining or bold for "
                                    "terminals), keeping the letters.\n"),
            std::string::npos)
      << run.standard_error;
  const std::string store = dir.Read("Plumo.ini");
  EXPECT_EQ(store.find('\b'), std::string::npos);
  for (const char* kept :
       {"the formula is A = X + Y + Z.  X is work.  Y\n", "with what does exist.",
        "that smells *awful*.", "said Rene Descartes.", "There *is* no such thing"}) {
    EXPECT_NE(store.find(kept), std::string::npos) << kept;
  }
  // Nothing else changed: export gives back the file with each backspace and the
  // character it struck over taken out (innermost first: "__\b\bis" is "is").
  std::string expected = original;
  for (size_t at; (at = expected.find('\b')) != std::string::npos;) expected.erase(at - 1, 2);
  ProgramRun exported = Edit({"export"});
  ASSERT_EQ(exported.exit_code, 0) << exported.standard_error;
  EXPECT_TRUE(exported.standard_output == expected) << "export differs from the file";
}

}  // namespace
}  // namespace plumo
