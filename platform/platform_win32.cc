// The platform on Windows, on the ANSI ("A") functions: file names and texts are bytes
// in the ANSI code page and pass through unchanged. Win32Platform puts together the parts,
// each in a file of its own: files and their result codes (file_win32.cc), replacement
// (replacement_win32.cc), the writers' lock (writers_lock_win32.cc) on a named mutex
// (named_mutex_win32.cc), the watcher (watcher_win32.cc), Ctrl+C and Ctrl+Break
// (shutdown_handling_win32.cc), the private file (private_file_win32.cc), owners and final
// names of files (file_owner_win32.cc), the
// message box (message_box_win32.cc), the owner of a loopback peer
// (loopback_peer_win32.cc) and shortcuts (shortcut_win32.cc).

// windows.h first: shellapi.h needs what it declares.
// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_owner_win32.h"
#include "platform/file_win32.h"
#include "platform/launch_plan.h"
#include "platform/leftovers.h"
#include "platform/loopback_peer_win32.h"
#include "platform/message_box_win32.h"
#include "platform/platform.h"
#include "platform/private_file_win32.h"
#include "platform/program_folder.h"
#include "platform/replacement_win32.h"
#include "platform/replacing_file.h"
#include "platform/result_codes.h"
#include "platform/round_lock_win32.h"
#include "platform/shortcut_win32.h"
#include "platform/shutdown_handling_win32.h"
#include "platform/started_program_win32.h"
#include "platform/watcher_win32.h"
#include "platform/writers_lock_win32.h"

namespace plumo {

namespace {

// A file larger than this is no shortcut: one holds a few paths.
constexpr size_t kLargestShortcut = 1 << 20;

// Most methods translate one call into Windows calls or hand it to the part that does the work,
// turning Windows errors into result codes on the way. The only state kept between calls is
// dialogs_wait_, which StartWatcher changes and ShowMessage reads.
class Win32Platform : public Platform {
 public:
  std::optional<std::string> WorkingDirectory() override {
    // Asked with no buffer, the call returns the size with the terminating null; with a buffer it
    // returns the length without it. For "C:\a" that is 5 and then 4. A length not below the size
    // means the directory changed to a longer one between the two calls.
    DWORD size = GetCurrentDirectoryA(0, nullptr);
    if (size == 0) return std::nullopt;
    std::string directory(size, '\0');
    DWORD length = GetCurrentDirectoryA(size, directory.data());
    if (length == 0 || length >= size) return std::nullopt;
    directory.resize(length);
    return directory;
  }

  char PathSeparator() const override { return '\\'; }

  std::string_view LineEnd() const override { return "\r\n"; }

  // One leading separator is enough, so "\dir" and "\\server\share" both count. "C:\dir" counts
  // too, but "C:dir" does not, because it depends on the current directory of that drive.
  bool IsAbsolute(const std::string& path) const override {
    if (path.size() >= 1 && (path[0] == '\\' || path[0] == '/')) return true;
    return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  }

  // Makes only the last folder of the path: a missing parent gives kPathNotFound. A name that
  // exists already counts as success, so callers can ask without looking first.
  int MakeDirectory(const std::string& path) override {
    if (CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
    DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) return result_code::kPathNotFound;
    if (error == ERROR_ACCESS_DENIED) return result_code::kAccessDenied;
    return result_code::kGeneralFailure;
  }

  // Hidden and system files are not ordinary here, while KindOf calls them ordinary files: the two
  // methods answer differently for such a file.
  bool IsOrdinaryFile(const std::string& path) override {
    DWORD attributes = GetFileAttributesA(path.c_str());
    const DWORD not_ordinary =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & not_ordinary) == 0;
  }

  ClockReading TimeOfDay() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Milliseconds run from 0 to 999, and the division drops the rest: 987 gives 98, so hundredths
    // stay below 100.
    return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
  }

  // Writes the message to standard error if there is one, and opens the box in either case. Lines
  // in the text are parted by a lone '\r', which the box gets as it is and the written report gets
  // as "\r\n". WriteStandardError differs: its lines end in '\n'.
  void ShowMessage(std::string_view caption, std::string_view text, MessageStyle style) override {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (IsAttached(error)) {
      std::string report(caption);
      report += "\r\n";
      for (char c : text) report += c == '\r' ? std::string("\r\n") : std::string(1, c);
      report += "\r\n";
      // Borrowed, so that the end of this temporary object does not close the process's own
      // handle.
      Win32File(error, Win32File::Ownership::kBorrowed).Write(report);
    }
    OpenMessageBox(caption, text, style, dialogs_wait_);
  }

  bool HasStandardOutput() override { return IsAttached(GetStdHandle(STD_OUTPUT_HANDLE)); }

  // False means the text did not get out, either because nothing is attached or because the write
  // failed. Give it bare '\n' line ends: a "\r\n" would come out as "\r\r\n".
  bool WriteStandardError(std::string_view text) override {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (!IsAttached(error)) return false;
    std::string lines;
    for (char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return Win32File(error, Win32File::Ownership::kBorrowed).Write(lines) == 0;
  }

  bool StartMailClient(const std::string& mail_client) override {
    HINSTANCE result = ShellExecuteA(nullptr, nullptr, mail_client.c_str(), "", "", SW_SHOWNORMAL);
    // ShellExecute's result is a number in the shape of a handle: above 32 it means success,
    // otherwise it is an error code.
    return reinterpret_cast<INT_PTR>(result) > 32;
  }

  std::unique_ptr<StartedProgram> StartOnItsOwn(const std::string& program,
                                                const std::vector<std::string>& arguments,
                                                int* code) override {
    return StartWin32ProgramOnItsOwn(program, arguments, code);
  }

  std::optional<std::string> SiblingProgram(std::string_view name) override {
    std::optional<std::string> folder = ProgramFolder();
    if (!folder) return std::nullopt;
    std::string path = *folder + "\\" + std::string(name) + ".exe";
    // Checked here so that a caller gets a path only if something by that name exists beside the
    // running program.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return path;
  }

  std::optional<std::string> StartupFolder() override {
    // SHGetFolderPath takes no size and requires a buffer of MAX_PATH characters. Any result but
    // S_OK is treated as no folder, and that includes S_FALSE, which tells of a folder that does
    // not exist.
    char folder[MAX_PATH];
    if (SHGetFolderPathA(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK) {
      return std::nullopt;
    }
    return std::string(folder);
  }

  int MakeStartupShortcut(const std::string& name, const Shortcut& shortcut) override {
    std::optional<std::string> folder = StartupFolder();
    if (!folder) return result_code::kNotSupported;
    // The name is checked before it is joined to the folder, and the bytes are made before the
    // file is begun. A refused name or a shortcut that cannot be built thus leaves the Startup
    // folder untouched.
    if (!IsShortcutFileName(name)) return result_code::kAccessDenied;
    int code = 0;
    std::optional<std::string> bytes = ShortcutBytes(shortcut, &code);
    if (!bytes) return code;
    ReplacingFile file(*this, *folder + "\\" + name, Placement::kBesideName);
    file.Write(*bytes);
    return file.Commit();
  }

  std::optional<Shortcut> ReadShortcut(const std::string& path) override {
    int code = 0;
    std::unique_ptr<File> file = OpenWin32FileForReading(path, &code);
    if (!file) return std::nullopt;
    std::string bytes;
    char piece[4096];
    for (std::ptrdiff_t read; (read = file->Read(piece, sizeof piece, &code)) != 0;) {
      // A negative count is a failed read. The size is tested before each piece is added, so bytes
      // never holds more than 1,048,576 + 4,096 bytes, however large the file is.
      if (read < 0 || bytes.size() > kLargestShortcut) return std::nullopt;
      bytes.append(piece, static_cast<size_t>(read));
    }
    return ShortcutOfBytes(bytes);
  }

  std::string LocalTimeOf(int64_t modified) override {
    FILETIME utc;
    // The number is a FILETIME, 100-nanosecond steps in UTC, packed into 64 bits.
    // 0x0000000100000002 gives high 1 and low 2. The shift is done unsigned, so no sign bit is
    // drawn in from the left.
    utc.dwLowDateTime = static_cast<DWORD>(modified);
    utc.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(modified) >> 32);
    SYSTEMTIME universal, local;
    if (!FileTimeToSystemTime(&utc, &universal) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
      return "";
    }
    // The usual text has 19 characters. Even six fields of five digits, the most a WORD can have,
    // make 35 with the five marks between them, so nothing is cut off.
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", local.wYear, local.wMonth,
                  local.wDay, local.wHour, local.wMinute, local.wSecond);
    return text;
  }

  // Looks for the client as a path, then on the search path, then as a URL. It says only that
  // something is there, not that it will run.
  bool CanStart(const std::string& mail_client, const std::string& directory) override {
    // Without this an empty name would become the directory with a separator behind it, which
    // exists, and the answer would be true.
    if (mail_client.empty()) return false;
    std::string path = IsAbsolute(mail_client) ? mail_client : directory + "\\" + mail_client;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    char found[MAX_PATH];
    // Only a bare name is searched for. ".exe" is added just when the name has no extension, so
    // "mail" finds "mail.exe". The result is above 0 even if the path found does not fit the
    // buffer, and that still means it exists.
    if (mail_client.find_first_of("\\/") == std::string::npos &&
        SearchPathA(nullptr, mail_client.c_str(), ".exe", MAX_PATH, found, nullptr) > 0) {
      return true;
    }
    return IsUrl(mail_client);
  }

  std::optional<std::string> ProgramOnPath(std::string_view name) override {
    return FindOnPathVariable(std::string(name));
  }

  // An unset APPDATA gives size 0, and an empty one fails IsAbsolute. A relative value is refused
  // as well, since the store would then move with the working directory.
  std::optional<std::string> HomeStore() override {
    DWORD size = GetEnvironmentVariableA("APPDATA", nullptr, 0);
    if (size == 0) return std::nullopt;
    std::string app_data(size, '\0');
    app_data.resize(GetEnvironmentVariableA("APPDATA", app_data.data(), size));
    if (!IsAbsolute(app_data)) return std::nullopt;
    return app_data + "\\Plumo\\Plumo.ini";
  }

  bool OpenInBrowser(const std::string& path, std::string* reason) override {
    // ShellExecute returns once the program the file type is associated with has it.
    const INT_PTR result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // On success reason is left as it was; it is set only along with false.
    if (result > 32) return true;
    *reason = result == SE_ERR_NOASSOC || result == SE_ERR_ASSOCINCOMPLETE
                  ? "no program opens .html files"
                  : "Windows could not open it (error " + std::to_string(result) + ")";
    return false;
  }

  std::unique_ptr<PrivateFile> CreatePrivateFile(std::string_view suffix, std::string_view content,
                                                 int* code) override {
    return CreateWin32PrivateFile(suffix, content, code);
  }

  std::unique_ptr<File> OpenForReading(const std::string& path, int* code) override {
    return OpenWin32FileForReading(path, code);
  }

  std::unique_ptr<File> Create(const std::string& path, int* code) override {
    return CreateWin32File(path, code);
  }

  std::unique_ptr<File> StandardOutput() override {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!IsAttached(output)) {
      // With nothing attached the caller still gets a File and not a null pointer, so it can write
      // without asking HasStandardOutput first.
      return std::make_unique<Win32File>(nullptr, Win32File::Ownership::kDiscarding);
    }
    return std::make_unique<Win32File>(output, Win32File::Ownership::kBorrowed);
  }

  std::unique_ptr<File> CreateBeside(const std::string& path, Placement placement,
                                     Replacement* replacement, int* code) override {
    return CreateFileBeside(path, placement, replacement, code);
  }

  int Replace(const Replacement& replacement) override { return PutInPlace(replacement); }

  Kind KindOf(const std::string& path) override {
    // A link is judged by what it leads to, while the device check below looks at the path as it
    // was given.
    DWORD attributes = GetFileAttributesA(FinalTargetOf(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      DWORD error = GetLastError();
      // Only these two errors prove that nothing is there. Any other, such as a refused access,
      // gives kOther, so a file that cannot be looked at is not taken for one that may be created.
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Kind::kNothing
                                                                            : Kind::kOther;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || IsDeviceName(path)) return Kind::kOther;
    return Kind::kOrdinaryFile;
  }

  int ListDirectory(const std::string& path, size_t most,
                    std::vector<std::string>* names) override {
    names->clear();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A file is told apart here, because the search pattern below would report it as a missing
    // path. A path that does not exist goes on to FindFirstFile, whose error says so.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return result_code::kAccessDenied;
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) return 0;  // an empty root
      return error == ERROR_PATH_NOT_FOUND ? result_code::kPathNotFound
                                           : CodeForError(error, Operation::kOpen);
    }
    do {
      const std::string_view name = found.cFileName;
      // "." and ".." are dropped before counting, so they do not use up any of the number asked
      // for. The name is copied into the vector, since the next FindNextFile overwrites found.
      if (name != "." && name != "..") names->emplace_back(name);
    } while (names->size() < most && FindNextFileA(search, &found));
    FindClose(search);
    return 0;
  }

  std::optional<std::string> ResolvedPath(const std::string& path) override {
    return Win32ResolvedPath(path);
  }

  bool OwnedByThisUser(const std::string& path) override { return Win32OwnedByThisUser(path); }

  std::unique_ptr<WriterLock> TryLockWriters(const std::string& path, int* code) override {
    return TryLockWritersOf(path, code);
  }

  std::unique_ptr<RoundLock> TryLockRound(const std::string& path, int milliseconds,
                                          int* code) override {
    return TryLockRoundOf(path, milliseconds, code);
  }

  std::unique_ptr<Watcher> StartWatcher(const std::string& store_path, int* code) override {
    auto watcher = StartWin32Watcher(store_path, code);
    // After a watcher has started, message boxes no longer wait, and nothing sets this back when
    // the watcher ends. A failed start leaves it as it was.
    if (watcher) dialogs_wait_ = false;
    return watcher;
  }

  bool WatcherRuns(const std::string& store_path) override { return WatcherRunsFor(store_path); }

  int StopWatcher(const std::string& store_path, int64_t* watcher_pid) override {
    return StopWatcherOf(store_path, watcher_pid);
  }

  // The time must not be negative: converted to DWORD, -1 is INFINITE and the sleep would never
  // end.
  void Pause(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }

  std::unique_ptr<ShutdownHandling> HandleShutdown(std::function<void()> request) override {
    return HandleConsoleShutdown(std::move(request));
  }

  bool LoopbackPeerIsThisUser(uintptr_t socket, std::string* reason) override {
    return Win32LoopbackPeerIsThisUser(socket, reason);
  }

  std::optional<FileIdentity> IdentityOf(const std::string& path) override {
    // No handle means no identity, which is how a missing file gives nullopt. The handle is needed
    // only while the identity is read and is closed before returning, so it does not stand in the
    // way of a later replacement.
    HANDLE handle = OpenForQuery(path);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileIdentity> identity = IdentityOfHandle(handle);
    CloseHandle(handle);
    return identity;
  }

  std::vector<Leftover> LeftoversOf(const std::string& path) override {
    return LeftoversBeside(path);
  }

  // Each path's is a search by name of its own: there is no listing to share.
  std::vector<Leftover> LeftoversOfEach(const std::vector<std::string>& paths) override {
    return LeftoversOfEachOnce(paths, LeftoversBeside);
  }

  // Reports nothing, so a caller that must know whether the file is gone has to look afterwards.
  void Remove(const std::string& path) override { DeleteFileA(path.c_str()); }

  int AddName(const std::string& path, const std::string& new_name) override {
    // The new name comes first in CreateHardLink. The link is made to the final target, so that it
    // names the file itself and not a link to it. A new name that exists is never overwritten;
    // Windows has two errors for this, and both become kFileExists.
    if (CreateHardLinkA(new_name.c_str(), FinalTargetOf(path).c_str(), nullptr)) return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
      return result_code::kFileExists;
    return CodeForError(error, Operation::kOpen);
  }

 private:
  // Handed to each message box. It is true until StartWatcher succeeds on this object.
  bool dialogs_wait_ = true;
};

}  // namespace

// Input's counterpart of StandardOutput: a borrowed handle stays open when the File goes, and with
// nothing attached the caller gets a discarding File and not a null pointer.
std::unique_ptr<File> BorrowStandardInput() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!IsAttached(input)) {
    return std::make_unique<Win32File>(nullptr, Win32File::Ownership::kDiscarding);
  }
  return std::make_unique<Win32File>(input, Win32File::Ownership::kBorrowed);
}

// The way to a Win32Platform from outside, as the class is local to this file. Each call makes a
// new one, with a dialogs_wait_ of its own.
std::unique_ptr<Platform> MakeSystemPlatform() { return std::make_unique<Win32Platform>(); }

}  // namespace plumo
