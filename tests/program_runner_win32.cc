/*
 * Runs a program through CreateProcess with inheritable file handles as its standard streams,
 * waits for it within the time limit, and reads the files back. The child gets a complete
 * environment block, built from the current variables and the requested changes. The parent closes
 * its own handles before it reads and deletes the files.
 */
#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/argument_quoting_win32.h"
#include "tests/program_runner.h"
#include "tests/scratch_directory.h"
#include "tests/text_lines.h"

namespace plumo {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The current environment with `changes` made, as CreateProcess takes it.
std::string EnvironmentBlock(const std::map<std::string, std::optional<std::string>>& changes) {
  // The map also yields the entries sorted by upper-case name, the order Windows expects in a
  // block.
  std::map<std::string, std::string> variables;  // by upper-case name: names ignore case
  char* strings = GetEnvironmentStringsA();
  for (const char* entry = strings; *entry; entry += std::strlen(entry) + 1) {
    std::string text(entry);
    // Starts at 1 because entries for drives begin with an equals sign: "=C:=C:\dir" has the name
    // "=C:".
    size_t equals = text.find('=', 1);
    if (equals != std::string::npos) variables[Upper(text.substr(0, equals))] = text;
  }
  FreeEnvironmentStringsA(strings);
  for (const auto& [name, value] : changes) {
    if (value) {
      variables[Upper(name)] = name + "=" + *value;
    } else {
      variables.erase(Upper(name));
    }
  }
  std::string block;
  for (const auto& [name, entry] : variables) block.append(entry).push_back('\0');
  // Each entry ends with a null; this extra one ends the block.
  block.push_back('\0');
  return block;
}

// The TRUE in `security` lets the child inherit the handle. The share flags allow the file to be
// opened again while this handle is open.
HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &security, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const RunOptions& options) {
  // The names hold only the process id, so runs within one process must follow one another.
  std::string base = (std::filesystem::temp_directory_path() /
                      ("plumo-run-" + std::to_string(GetCurrentProcessId())))
                         .string();
  if (options.standard_input) {
    std::ofstream(base + ".in", std::ios::binary) << *options.standard_input;
  }
  HANDLE input =
      Inheritable(options.standard_input ? base + ".in" : "NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE output = Inheritable(base + ".out", GENERIC_WRITE, CREATE_ALWAYS);
  if (options.read_only_standard_output) {
    // The first handle has created the file empty; the second can only read it, so the child's
    // writes fail.
    CloseHandle(output);
    output = Inheritable(base + ".out", GENERIC_READ, OPEN_EXISTING);
  }
  HANDLE error = Inheritable(base + ".err", GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = options.close_standard_output ? nullptr : output;
  startup.hStdError = error;
  std::string command = "\"" + NativePath(program) + "\"";
  for (const std::string& argument : options.arguments)
    command += " " + QuoteCommandLineArgument(argument);
  std::string environment = EnvironmentBlock(options.environment);
  PROCESS_INFORMATION process{};
  ProgramRun run;
  // With no application name given, the program is the first quoted word of `command`, which must
  // be a writable buffer. If the start fails, `run` keeps its initial exit code and the output
  // files are read empty.
  if (CreateProcessA(
          nullptr, command.data(), nullptr, nullptr, TRUE, 0, environment.data(),
          options.working_directory.empty() ? nullptr : options.working_directory.c_str(), &startup,
          &process)) {
    if (options.while_running) options.while_running(static_cast<long>(process.dwProcessId));
    if (WaitForSingleObject(process.hProcess, options.time_limit_seconds * 1000) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process.hProcess, &code);
      run.exit_code = static_cast<int>(code);
    } else {
      TerminateProcess(process.hProcess, 1);
      // TerminateProcess returns before the process is gone; its handles to the files close only
      // when it has ended.
      WaitForSingleObject(process.hProcess, INFINITE);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(input);
  CloseHandle(output);
  CloseHandle(error);
  run.standard_output = ReadWholeFile(base + ".out");
  // Only standard error has its line ends converted; standard output is returned byte for byte.
  run.standard_error = WithLineFeeds(ReadWholeFile(base + ".err"));
  DeleteFileA((base + ".out").c_str());
  DeleteFileA((base + ".err").c_str());
  DeleteFileA((base + ".in").c_str());
  return run;
}

// The build runs on Linux and names its files there; Wine shows the root as drive Z:.
std::string NativePath(const std::string& built_path) {
  // Relative and already native paths pass unchanged; "/build/plumo.exe" becomes
  // "Z:\build\plumo.exe".
  if (built_path.empty() || built_path[0] != '/') return built_path;
  std::string path = "Z:" + built_path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace plumo
