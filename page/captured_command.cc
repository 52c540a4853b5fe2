/*
 * Runs one command of the command line with its streams in memory. Two forwarding wrappers stand
 * in for the platform and the console: one gives a string as standard output, the other feeds the
 * input and collects the errors, while what they do not override goes on to the real objects.
 * RunCaptured ties both to one outcome and passes them to the command in its context.
 */
#include "page/captured_command.h"

#include "platform/forwarding_console.h"
#include "platform/forwarding_platform.h"
#include "platform/string_file.h"

namespace plumo {

namespace {

// The system's platform, but standard output goes to a string.
class CapturingPlatform final : public ForwardingPlatform {
 public:
  CapturingPlatform(Platform& real, std::string* output)
      : ForwardingPlatform(real), output_(output) {}

  std::unique_ptr<File> StandardOutput() override { return std::make_unique<StringFile>(output_); }
  bool HasStandardOutput() override { return true; }

 private:
  std::string* output_;
};

// The system's console, but standard input is given and standard error is kept.
class CapturingConsole final : public ForwardingConsole {
 public:
  CapturingConsole(Console& real, const CapturedInput& input, std::string* notes)
      : ForwardingConsole(real), input_(input), notes_(notes) {}

  std::unique_ptr<File> StandardInput() override {
    return std::make_unique<StringFile>(input_.standard_input);
  }
  bool StandardInputIsTerminal() override { return input_.terminal; }
  void WriteError(std::string_view text) override { notes_->append(text); }
  // Nothing runs where nobody could see it.
  EditorRun RunEditor(const std::vector<std::string>&, std::string_view) override { return {}; }

 private:
  const CapturedInput& input_;
  std::string* notes_;
};

}  // namespace

CommandOutcome RunCaptured(Platform& platform, Console& console, const std::string& store,
                           Command run, const EditRequest& request, const CapturedInput& input) {
  CommandOutcome outcome;
  // Both wrappers write straight into the outcome through pointers, so it is declared before them
  // and outlives them.
  CapturingPlatform capturing_platform(platform, &outcome.output);
  CapturingConsole capturing_console(console, input, &outcome.notes);
  CommandContext context(capturing_platform, capturing_console, store);
  context.expected_identity = input.expected_identity;
  context.typed_input = input.typed_as;
  outcome.failure = run(context, request);
  // Output is finished only after a success, so the command's own failure is never replaced by a
  // later one.
  if (!outcome.failure) outcome.failure = context.FinishOutput();
  return outcome;
}

}  // namespace plumo
