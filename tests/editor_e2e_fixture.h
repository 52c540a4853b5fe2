#ifndef PLUMO_TESTS_EDITOR_E2E_FIXTURE_H_
#define PLUMO_TESTS_EDITOR_E2E_FIXTURE_H_

// A scratch directory for runs of the built plumo-edit, and of plumo on what it wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/program_runner.h"
#include "tests/scratch_directory.h"
#include "tests/text_lines.h"

namespace plumo {

class EditorEndToEnd : public ::testing::Test {
 protected:
  ProgramRun Edit(std::vector<std::string> arguments,
                  std::optional<std::string> standard_input = std::nullopt) {
    RunOptions options;
    options.working_directory = dir.path().string();
    options.arguments = std::move(arguments);
    options.standard_input = std::move(standard_input);
    options.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    return RunProgram(PLUMO_EDIT_EXE, options);
  }
  ProgramRun Rotate() {
    RunOptions options;
    options.working_directory = dir.path().string();
    options.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    return RunProgram(PLUMO_EXE, options);
  }
  std::set<std::string> Listing() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      names.insert(entry.path().filename().string() + " " +
                   std::to_string(std::filesystem::is_regular_file(entry.path())
                                      ? std::filesystem::file_size(entry.path())
                                      : 0));
    }
    return names;
  }
  // init with the recording mail client and sig.txt.
  // A store alike on every system: CR LF unless `more` asks for --lf, and the second
  // signature on standard output.
  void Init(std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"init",
                                          "--mail-client",
                                          NativePath(RECORDING_CLIENT_EXE),
                                          "--sig-file",
                                          "sig.txt",
                                          "--sig2-file",
                                          ""};
    if (std::find(more.begin(), more.end(), "--lf") == more.end()) arguments.push_back("--crlf");
    arguments.insert(arguments.end(), more.begin(), more.end());
    ProgramRun run = Edit(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  }

  ScratchDirectory dir;
};

}  // namespace plumo

#endif  // PLUMO_TESTS_EDITOR_E2E_FIXTURE_H_
