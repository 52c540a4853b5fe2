/*
 * Answers a program's questions to its console from fields that a test fills in, and records the
 * editor runs it asks for.
 */
#include "platform/fake_console.h"

#include <cstring>

namespace plumo {

namespace {

class InputFile final : public File {
 public:
  explicit InputFile(std::string content) : content_(std::move(content)) {}
  std::ptrdiff_t Read(char* data, size_t size, int*) override {
    // Only this method moves position_, and by no more than what is left, so the subtraction
    // cannot wrap and the end gives 0.
    size_t count = std::min(size, content_.size() - position_);
    std::memcpy(data, content_.data() + position_, count);
    position_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }
  int Write(std::string_view) override { return 5; }
  int Seek(uint64_t) override { return 5; }
  int Close() override { return 0; }

 private:
  std::string content_;
  size_t position_ = 0;
};

}  // namespace

std::unique_ptr<File> FakeConsole::StandardInput() {
  return std::make_unique<InputFile>(standard_input);
}

std::optional<std::string> FakeConsole::Environment(const std::string& name) {
  auto it = environment.find(name);
  if (it == environment.end()) return std::nullopt;
  return it->second;
}

Console::UserHome FakeConsole::HomeOfUser(const std::string& name) {
  if (!user_homes_supported) return {UserHome::Kind::kNotSupported, ""};
  auto it = user_homes.find(name);
  if (it == user_homes.end()) return {UserHome::Kind::kNoSuchUser, ""};
  return {UserHome::Kind::kFound, it->second};
}

Console::EditorRun FakeConsole::RunEditor(const std::vector<std::string>& argv,
                                          std::string_view on_termination) {
  // Recorded before on_run is called, so the callback finds its own run as the last entry.
  runs.push_back(argv);
  termination_notes.emplace_back(on_termination);
  // Braces are evaluated from left to right, so on_run may set run_milliseconds for the very run
  // it answers.
  return {on_run(argv), run_milliseconds};
}

}  // namespace plumo
