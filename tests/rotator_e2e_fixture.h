#ifndef PLUMO_TESTS_ROTATOR_E2E_FIXTURE_H_
#define PLUMO_TESTS_ROTATOR_E2E_FIXTURE_H_

// A scratch directory for runs of the built plumo, with a store whose mail client
// records its start.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "product/product.h"
#include "tests/program_runner.h"
#include "tests/scratch_directory.h"
#include "tests/text_lines.h"

namespace plumo {

inline const std::string kHeaderAndBody =
    Lines({"Sigs=3", " ", "[Header]", "-- ", "Ada Lovelace", ";", "", "[Body]", ";",
           "Grüße aus Wien", ";", "The Analytical Engine weaves", "algebraic patterns", ";",
           "That brain of mine is more than merely mortal", ";"});

inline const std::set<std::string> kEntries = {
    Lines({"Grüße aus Wien"}), Lines({"The Analytical Engine weaves", "algebraic patterns"}),
    Lines({"That brain of mine is more than merely mortal"})};
inline const std::string kHeader = Lines({"-- ", "Ada Lovelace"});

inline bool IsSignature(const std::string& text) {
  return text.starts_with(kHeader) && kEntries.count(text.substr(kHeader.size()));
}

inline const std::string kStoreMissing = "Plumo.ini was not found!\nSee Plumo Help!\n";
inline const std::string kNoBody = "Plumo.ini has no [Body] section!\nSee Plumo Help!\n";
inline const std::string kWriteFailure = "Could not write signature file!\nSee Plumo Help!\n";

inline std::string IoError(int code) {
  return "An I/O error occured.  Error#: " + std::to_string(code) + "\nPlease report this to " +
         std::string(kSupportAddress) + ".\n";
}

// Files under `directory` whose names show a replacement that was begun and never
// finished (only a kill leaves one).
inline std::vector<std::string> LeftBehind(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  std::error_code error;  // a path too long for the system ends the search there
  for (std::filesystem::recursive_directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.find(".plumo-") != std::string::npos) names.push_back(name);
  }
  return names;
}

class RotatorEndToEnd : public ::testing::Test {
 protected:
  // A store whose mail client records its start; `keys` are further [Files] lines.
  void WriteStore(const std::string& keys, const std::string& rest = kHeaderAndBody) {
    dir.Write("Plumo.ini",
              "[Files]\r\nMailClient=" + NativePath(RECORDING_CLIENT_EXE) + "\r\n" + keys + rest);
  }
  ProgramRun Run(bool close_standard_output = false) { return RunWith({}, close_standard_output); }
  ProgramRun RunWith(const std::vector<std::string>& arguments,
                     bool close_standard_output = false) {
    RunOptions options = UserRunIn(dir.path().string());
    options.arguments = arguments;
    options.close_standard_output = close_standard_output;
    return RunProgram(PLUMO_EXE, options);
  }
  ProgramRun Run(const RunOptions& options) { return RunProgram(PLUMO_EXE, options); }
  bool ClientStarted() { return WaitForFile(dir / "mail-client.log", 10); }
  // The client is started last, before plumo ends: after a failed run it has no trace.
  bool ClientNeverStarted() {
    return !dir.Exists("mail-client.log") && !dir.Exists("mail-client.log.part");
  }
  void ExpectFailure(const ProgramRun& run, const std::string& text) {
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.standard_error.starts_with("Plumo 2.1 ")) << run.standard_error;
    // The message, then what standard error alone adds to lead to the fix.
    EXPECT_NE(run.standard_error.find("\n" + text), std::string::npos) << run.standard_error;
    EXPECT_TRUE(ClientNeverStarted());
  }

  ScratchDirectory dir;
};

}  // namespace plumo

#endif  // PLUMO_TESTS_ROTATOR_E2E_FIXTURE_H_
