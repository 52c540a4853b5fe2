#ifndef PLUMO_PLATFORM_FAKE_CONSOLE_H_
#define PLUMO_PLATFORM_FAKE_CONSOLE_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/console.h"

namespace plumo {

// A console in memory for tests: standard input is a string, standard error is
// collected, and the editor run is a function of the arguments.
class FakeConsole : public Console {
 public:
  std::string standard_input;
  bool input_is_terminal = false;
  std::string standard_error;
  std::map<std::string, std::string> environment;
  std::map<std::string, std::string> user_homes;  // each user's name and home folder
  bool user_homes_supported = true;               // false: as on Windows
  std::vector<std::vector<std::string>> runs;
  // Called for each run; returns its exit status.
  std::function<int(const std::vector<std::string>&)> on_run = [](const auto&) { return 0; };
  int64_t run_milliseconds = 5000;             // how long each run takes
  std::vector<std::string> termination_notes;  // what each run would write on a hangup

  std::unique_ptr<File> StandardInput() override;
  bool StandardInputIsTerminal() override { return input_is_terminal; }
  void WriteError(std::string_view text) override { standard_error.append(text); }
  std::optional<std::string> Environment(const std::string& name) override;
  UserHome HomeOfUser(const std::string& name) override;
  std::string DefaultEditor() const override { return "vi"; }
  StoreDefaults NewStoreDefaults() const override { return store_defaults; }
  EditorRun RunEditor(const std::vector<std::string>& argv,
                      std::string_view on_termination) override;

  // Those of Windows, which every test of a store made by init was written for; a test
  // of the defaults by system sets those of the system it shows.
  StoreDefaults store_defaults{false, ""};
};

}  // namespace plumo

#endif  // PLUMO_PLATFORM_FAKE_CONSOLE_H_
