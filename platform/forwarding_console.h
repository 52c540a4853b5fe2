/*
 * Passes console calls unchanged to another Console, so that a derived class can replace single
 * calls and keep the rest. The target is held by reference and has to outlive this object.
 */
#ifndef PLUMO_PLATFORM_FORWARDING_CONSOLE_H_
#define PLUMO_PLATFORM_FORWARDING_CONSOLE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace plumo {

// A Console whose every call is passed on to `target`; a double overrides only what it
// changes.
class ForwardingConsole : public Console {
 public:
  explicit ForwardingConsole(Console& target) : target_(target) {}

  // The File comes straight from the target, so reads on it bypass this object; a double that
  // changes the input returns a File of its own here.
  std::unique_ptr<File> StandardInput() override { return target_.StandardInput(); }
  bool StandardInputIsTerminal() override { return target_.StandardInputIsTerminal(); }
  void WriteError(std::string_view text) override { target_.WriteError(text); }
  std::optional<std::string> Environment(const std::string& name) override {
    return target_.Environment(name);
  }
  UserHome HomeOfUser(const std::string& name) override { return target_.HomeOfUser(name); }
  std::string DefaultEditor() const override { return target_.DefaultEditor(); }
  StoreDefaults NewStoreDefaults() const override { return target_.NewStoreDefaults(); }
  EditorRun RunEditor(const std::vector<std::string>& argv,
                      std::string_view on_termination) override {
    return target_.RunEditor(argv, on_termination);
  }

 private:
  // Calls the target makes on itself do not come back through a double's overrides.
  Console& target_;
};

}  // namespace plumo

#endif  // PLUMO_PLATFORM_FORWARDING_CONSOLE_H_
