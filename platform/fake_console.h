#ifndef PLUMO_PLATFORM_FAKE_CONSOLE_H_
#define PLUMO_PLATFORM_FAKE_CONSOLE_H_

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/fake_platform.h"
#include "platform/launch_plan.h"

namespace plumo {

// A console in memory for tests: standard input is a string, standard error is
// collected, and the editor run is a function of the arguments.
class FakeConsole : public Console {
 public:
  std::string standard_input;
  bool input_is_terminal = false;
  std::string standard_error;
  std::map<std::string, std::string> environment;
  std::vector<std::vector<std::string>> runs;
  // Called for each run; returns its exit status.
  std::function<int(const std::vector<std::string>&)> on_run = [](const auto&) { return 0; };
  int64_t run_milliseconds = 5000;             // how long each run takes
  std::vector<std::string> termination_notes;  // what each run would write on a hangup
  std::set<std::string> startable;             // mail clients CanStart accepts

  std::unique_ptr<File> StandardInput() override;
  bool StandardInputIsTerminal() override { return input_is_terminal; }
  void WriteError(std::string_view text) override { standard_error.append(text); }
  std::optional<std::string> Environment(const std::string& name) override;
  std::string DefaultEditor() const override { return "vi"; }
  StoreDefaults NewStoreDefaults() const override { return store_defaults; }
  EditorRun RunEditor(const std::vector<std::string>& argv,
                      std::string_view on_termination) override;
  bool CanStart(const std::string& mail_client, const std::string&) override {
    return startable.count(mail_client) > 0 || IsUrl(mail_client);
  }
  bool IsAbsolute(const std::string& path) const override {
    return !path.empty() && path[0] == '/';
  }
  std::optional<std::string> HomeStore() override { return home_store; }
  int MakeDirectory(const std::string& path) override {
    made_directories.push_back(path);
    if (files) files->directories.insert(path);
    return 0;
  }

  std::optional<std::string> home_store;
  // Those of Windows, which every test of a store made by init was written for; a test
  // of the defaults by system sets those of the system it shows.
  StoreDefaults store_defaults{false, ""};
  std::vector<std::string> made_directories;
  FakePlatform* files = nullptr;  // where a directory made is seen, when set
};

}  // namespace plumo

#endif  // PLUMO_PLATFORM_FAKE_CONSOLE_H_
