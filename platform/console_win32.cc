// The console on Windows, on the ANSI ("A") functions.

#include <windows.h>

#include "platform/argument_quoting_win32.h"
#include "platform/console.h"
#include "platform/platform.h"

namespace plumo {

namespace {

// Keeps no state between calls: standard handles and variables are asked for when needed.
class Win32Console : public Console {
 public:
  std::unique_ptr<File> StandardInput() override { return BorrowStandardInput(); }

  bool StandardInputIsTerminal() override {
    DWORD mode = 0;
    // GetConsoleMode fails on a handle that is no console, such as a file or a pipe; the mode
    // itself is not used.
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
  }

  void WriteError(std::string_view text) override {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // A process without a standard error has no handle here, and the text is dropped.
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    std::string lines;
    for (char c : text) {
      if (c == '\n') lines += '\r';
      lines += c;
    }
    DWORD put = 0;
    WriteFile(error, lines.data(), static_cast<DWORD>(lines.size()), &put, nullptr);
  }

  std::optional<std::string> Environment(const std::string& name) override {
    // Without a buffer this returns the size with the closing zero, or 0 for a variable that is
    // not set. For the value C:\a it is 5, and the second call returns 4, to which the string is
    // cut.
    DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::string value(size, '\0');
    DWORD length = GetEnvironmentVariableA(name.c_str(), value.data(), size);
    value.resize(length);
    return value;
  }

  // Windows has no ~name; only ~ alone, the user's own, is expanded.
  UserHome HomeOfUser(const std::string&) override { return {UserHome::Kind::kNotSupported, ""}; }

  std::string DefaultEditor() const override { return "notepad"; }
  StoreDefaults NewStoreDefaults() const override { return {false, ""}; }

  // plumo-edit.exe has no hangup to survive: a closed console window ends it at once.
  EditorRun RunEditor(const std::vector<std::string>& argv, std::string_view) override {
    if (argv.empty()) return {};
    std::string command;
    for (const std::string& argument : argv) {
      if (!command.empty()) command += ' ';
      // Quoted one by one and joined by blanks, so that a file name such as "my file" stays one
      // argument.
      command += QuoteCommandLineArgument(argument);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const ULONGLONG started = GetTickCount64();
    // With no program named apart, Windows takes it from the start of the command line and
    // searches for it, PATH included. TRUE lets the editor inherit handles.
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
      // The default status of -1 tells the caller that the editor did not start.
      return {};
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    // The exit code is read while the process handle is still open; both handles are this
    // process's to close.
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {static_cast<int>(code), static_cast<int64_t>(GetTickCount64() - started)};
  }
};

}  // namespace

std::unique_ptr<Console> MakeSystemConsole() { return std::make_unique<Win32Console>(); }

}  // namespace plumo
