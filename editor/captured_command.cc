/*
 * Runs one command inside the process and hands back its output, its notes and its failure as a
 * CommandOutcome. Two wrappers stand between the command and the real platform and console: they
 * replace the standard streams with strings and pass nearly all else on. A captured command
 * therefore still works on the real files, locks and watcher.
 */
#include "editor/captured_command.h"

#include "platform/string_file.h"

namespace plumo {

namespace {

// The system's platform, but standard output goes to a string.
class CapturingPlatform : public Platform {
 public:
  CapturingPlatform(Platform& real, std::string* output) : real_(real), output_(output) {}

  std::optional<std::string> WorkingDirectory() override { return real_.WorkingDirectory(); }
  char PathSeparator() const override { return real_.PathSeparator(); }
  bool IsOrdinaryFile(const std::string& path) override { return real_.IsOrdinaryFile(path); }
  Kind KindOf(const std::string& path) override { return real_.KindOf(path); }
  std::optional<FileIdentity> IdentityOf(const std::string& path) override {
    return real_.IdentityOf(path);
  }
  std::unique_ptr<File> OpenForReading(const std::string& path, int* code) override {
    return real_.OpenForReading(path, code);
  }
  std::unique_ptr<File> Create(const std::string& path, int* code) override {
    return real_.Create(path, code);
  }
  // Each call gives the caller a new file over the same string, which belongs to the
  // CommandOutcome in RunCaptured.
  std::unique_ptr<File> StandardOutput() override { return std::make_unique<StringFile>(output_); }
  std::unique_ptr<File> CreateBeside(const std::string& path, Placement placement,
                                     Replacement* replacement, int* code) override {
    return real_.CreateBeside(path, placement, replacement, code);
  }
  // Passed on like the other file calls: capturing is no dry run, and a store replaced here is
  // replaced on disk.
  int Replace(const Replacement& replacement) override { return real_.Replace(replacement); }
  void Remove(const std::string& path) override { real_.Remove(path); }
  int AddName(const std::string& path, const std::string& new_name) override {
    return real_.AddName(path, new_name);
  }

  ClockReading TimeOfDay() override { return real_.TimeOfDay(); }
  void ShowMessage(std::string_view caption, std::string_view text, MessageStyle style) override {
    real_.ShowMessage(caption, text, style);
  }
  // True whatever the real platform would say, because the string can take output even where the
  // process has no standard output.
  bool HasStandardOutput() override { return true; }
  // Text sent this way goes to the real standard error; the notes gather what is written through
  // the console's WriteError.
  bool WriteStandardError(std::string_view text) override { return real_.WriteStandardError(text); }
  bool StartMailClient(const std::string& mail_client) override {
    return real_.StartMailClient(mail_client);
  }
  std::unique_ptr<WriterLock> TryLockWriters(const std::string& path, int* code) override {
    return real_.TryLockWriters(path, code);
  }
  void Pause(int milliseconds) override { real_.Pause(milliseconds); }
  std::unique_ptr<Watcher> StartWatcher(const std::string& store_path, int* code) override {
    return real_.StartWatcher(store_path, code);
  }
  int StopWatcher(const std::string& store_path) override { return real_.StopWatcher(store_path); }
  bool WatcherRuns(const std::string& store_path) override { return real_.WatcherRuns(store_path); }

 private:
  Platform& real_;
  std::string* output_;
};

// The system's console, but standard input is given and standard error is kept.
class CapturingConsole : public Console {
 public:
  CapturingConsole(Console& real, const CapturedInput& input, std::string* notes)
      : real_(real), input_(input), notes_(notes) {}

  std::unique_ptr<File> StandardInput() override {
    return std::make_unique<StringFile>(input_.standard_input);
  }
  // The caller decides this along with the input text; the real standard input is not consulted.
  bool StandardInputIsTerminal() override { return input_.terminal; }
  // Appends, so several notes stay in the order they were written.
  void WriteError(std::string_view text) override { notes_->append(text); }
  std::optional<std::string> Environment(const std::string& name) override {
    return real_.Environment(name);
  }
  std::string DefaultEditor() const override { return real_.DefaultEditor(); }
  StoreDefaults NewStoreDefaults() const override { return real_.NewStoreDefaults(); }
  // Nothing runs where nobody could see it.
  EditorRun RunEditor(const std::vector<std::string>&, std::string_view) override { return {}; }
  bool CanStart(const std::string& mail_client, const std::string& directory) override {
    return real_.CanStart(mail_client, directory);
  }
  bool IsAbsolute(const std::string& path) const override { return real_.IsAbsolute(path); }
  std::optional<std::string> HomeStore() override { return real_.HomeStore(); }
  int MakeDirectory(const std::string& path) override { return real_.MakeDirectory(path); }

 private:
  Console& real_;
  // A reference, not a copy: the input has to outlive this console, as it does within RunCaptured.
  const CapturedInput& input_;
  std::string* notes_;
};

}  // namespace

CommandOutcome RunCaptured(Platform& platform, Console& console, const std::string& store,
                           Command run, const EditRequest& request, const CapturedInput& input) {
  // Declared before the wrappers and the context, which write into its strings through pointers,
  // so that it outlives them.
  CommandOutcome outcome;
  CapturingPlatform capturing_platform(platform, &outcome.output);
  CapturingConsole capturing_console(console, input, &outcome.notes);
  CommandContext context(capturing_platform, capturing_console, store);
  // Has to be set before the command runs, since the command sees the context only from then on.
  context.expected_identity = input.expected_identity;
  outcome.failure = run(context, request);
  // Output is finished only after a command that succeeded, and a failure in finishing it becomes
  // the outcome's own. When the command itself failed, its failure is kept, and the output should
  // not be taken as complete.
  if (!outcome.failure) outcome.failure = context.FinishOutput();
  return outcome;
}

}  // namespace plumo
