/*
 * Finds programs and starts them detached, keeping only a process handle through which the exit
 * can be polled. StartWin32ProgramOnItsOwn resolves the program, joins the quoted arguments and
 * hands the new handle to a Win32StartedProgram. Closing that handle does not end the program.
 */
#include "platform/started_program_win32.h"

#include <windows.h>

#include <optional>

#include "platform/argument_quoting_win32.h"
#include "platform/result_codes.h"

namespace plumo {

namespace {

class Win32StartedProgram final : public StartedProgram {
 public:
  explicit Win32StartedProgram(HANDLE process) : process_(process) {}
  ~Win32StartedProgram() override { CloseHandle(process_); }

  std::optional<int> ExitStatus() override {
    // A zero wait only polls. Asking for the exit code alone would not do, since a running process
    // reports 259, which a finished one may return too.
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return std::nullopt;
    DWORD status = 0;
    if (!GetExitCodeProcess(process_, &status)) return -1;
    return static_cast<int>(status);
  }

 private:
  HANDLE process_;
};

// A name with a slash is returned unchecked; others go through the system's search order, with
// ".exe" added if they have no extension.
std::optional<std::string> FindProgram(const std::string& program) {
  if (program.find_first_of("\\/") != std::string::npos) return program;
  char found[MAX_PATH];
  const DWORD length = SearchPathA(nullptr, program.c_str(), ".exe", MAX_PATH, found, nullptr);
  // For a buffer too small, SearchPathA returns the size needed, so a length of MAX_PATH or more
  // means `found` holds no result.
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  return std::string(found, length);
}

}  // namespace

std::optional<std::string> FindOnPathVariable(const std::string& name) {
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos) return std::nullopt;
  const DWORD size = GetEnvironmentVariableA("PATH", nullptr, 0);
  if (size == 0) return std::nullopt;
  std::string path(size, '\0');
  // The first call counted the terminator and this one does not: a PATH of "C:\a" gives 5, then 4.
  path.resize(GetEnvironmentVariableA("PATH", path.data(), size));
  char found[MAX_PATH];
  const DWORD length = SearchPathA(path.c_str(), name.c_str(), ".exe", MAX_PATH, found, nullptr);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  return std::string(found, length);
}

std::unique_ptr<StartedProgram> StartWin32ProgramOnItsOwn(const std::string& program,
                                                          const std::vector<std::string>& arguments,
                                                          int* code) {
  std::optional<std::string> path = FindProgram(program);
  if (!path || GetFileAttributesA(path->c_str()) == INVALID_FILE_ATTRIBUTES) {
    *code = result_code::kFileNotFound;
    return nullptr;
  }
  std::string command_line;
  // The program's name is not put in front, so the first argument is what the started program sees
  // as its argv[0].
  for (const std::string& argument : arguments) {
    if (!command_line.empty()) command_line += ' ';
    command_line += QuoteCommandLineArgument(argument);
  }
  // No standard handles at all, so that none of this process's is passed on.
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(path->c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                      &process)) {
    *code = static_cast<int>(GetLastError());
    return nullptr;
  }
  CloseHandle(process.hThread);
  return std::make_unique<Win32StartedProgram>(process.hProcess);
}

}  // namespace plumo
