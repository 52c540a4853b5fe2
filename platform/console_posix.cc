// The console on Linux.

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/launch_posix.h"
#include "platform/monotonic_clock_posix.h"
#include "platform/platform.h"

namespace plumo {

namespace {

// What a hangup or SIGTERM writes while the editor runs. The handler may only write it.
char termination_note[4096];
size_t termination_note_size = 0;

void SetTerminationNote(std::string_view note) {
  termination_note_size = std::min(note.size(), sizeof termination_note);
  std::memcpy(termination_note, note.data(), termination_note_size);
}

extern "C" void WriteNoteAndEnd(int signal_number) {
  if (write(2, termination_note, termination_note_size) < 0) {
    // Nothing more can be done for the note; the signal still ends the program.
  }
  raise(signal_number);  // the handler was reset on entry
}

class PosixConsole : public Console {
 public:
  std::unique_ptr<File> StandardInput() override { return BorrowStandardInput(); }
  bool StandardInputIsTerminal() override { return isatty(0) == 1; }

  void WriteError(std::string_view text) override {
    while (!text.empty()) {
      ssize_t put = write(2, text.data(), text.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;
      text.remove_prefix(static_cast<size_t>(put));
    }
  }

  std::optional<std::string> Environment(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  }

  // getpwnam_r, since the page asks from a thread of its own.
  UserHome HomeOfUser(const std::string& name) override {
    passwd entry;
    passwd* user = nullptr;
    std::vector<char> buffer(16384);
    int error = 0;
    while ((error = getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &user)) ==
               ERANGE &&
           buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || !user || !user->pw_dir || user->pw_dir[0] != '/') {
      return {UserHome::Kind::kNoSuchUser, ""};
    }
    return {UserHome::Kind::kFound, user->pw_dir};
  }

  std::string DefaultEditor() const override { return "vi"; }
  // Text files end lines in LF here, and a second signature at a terminal is noise.
  StoreDefaults NewStoreDefaults() const override { return {true, "/dev/null"}; }

  EditorRun RunEditor(const std::vector<std::string>& argv,
                      std::string_view on_termination) override {
    if (argv.empty()) return {};
    SetTerminationNote(on_termination);
    struct sigaction ignore = {}, note = {}, old[4];
    ignore.sa_handler = SIG_IGN;
    note.sa_handler = WriteNoteAndEnd;
    note.sa_flags = SA_RESETHAND;
    sigemptyset(&ignore.sa_mask);
    sigemptyset(&note.sa_mask);
    const int signals[4] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};
    for (int i = 0; i < 4; ++i) sigaction(signals[i], i < 2 ? &ignore : &note, &old[i]);
    const int64_t started = MonotonicMilliseconds();
    // The editor shares this terminal: it keeps standard input, and the interrupts.
    EditorRun run;
    run.status = WaitForExit(
        StartProgram(argv[0], argv,
                     {.search_path = true, .input_from_null = false, .default_interrupts = true}));
    run.milliseconds = MonotonicMilliseconds() - started;
    for (int i = 0; i < 4; ++i) sigaction(signals[i], &old[i], nullptr);
    return run;
  }
};

}  // namespace

std::unique_ptr<Console> MakeSystemConsole() { return std::make_unique<PosixConsole>(); }

}  // namespace plumo
