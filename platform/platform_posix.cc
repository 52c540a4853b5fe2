// The platform on Linux, the one POSIX system supported. It needs Linux's own calls
// (renameat2, statfs and the /proc file system), so other POSIX systems are refused when
// the build is configured. PosixPlatform puts together the parts, each in a file of its
// own: files and their result codes (file_posix.cc), replacement (replacement_posix.cc),
// the writers' lock (writers_lock_posix.cc), the watcher (watcher_posix.cc), the
// terminating signals (terminating_signals_posix.cc), the private file
// (private_file_posix.cc) and the owner of a loopback peer (loopback_peer_posix.cc). Starting
// programs and dialogs are in launch_posix.cc.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_posix.h"
#include "platform/launch_posix.h"
#include "platform/loopback_peer_posix.h"
#include "platform/platform.h"
#include "platform/private_file_posix.h"
#include "platform/program_folder.h"
#include "platform/replacement_posix.h"
#include "platform/result_codes.h"
#include "platform/round_lock_posix.h"
#include "platform/terminating_signals_posix.h"
#include "platform/watcher_posix.h"
#include "platform/writers_lock_posix.h"

namespace plumo {

namespace {

// Started by systemd (a service's INVOCATION_ID), or with standard error in the journal.
bool UnderServiceManager() {
  // A set but empty INVOCATION_ID counts as not set, and the stream is looked at next.
  const char* invocation = std::getenv("INVOCATION_ID");
  if (invocation && *invocation) return true;
  const char* stream = std::getenv("JOURNAL_STREAM");
  unsigned long long device = 0, inode = 0;
  struct stat error_output;
  // Programs started later inherit JOURNAL_STREAM even when their standard error goes elsewhere,
  // so the variable alone proves nothing. With "9:4711" the answer is yes only while descriptor 2
  // is inode 4711 on device 9; text without both numbers gives no.
  return stream && sscanf(stream, "%llu:%llu", &device, &inode) == 2 &&
         fstat(2, &error_output) == 0 && error_output.st_dev == device &&
         error_output.st_ino == inode;
}

// How long the browser's opener may take to say whether it opened the page.
constexpr int kBrowserPatienceMs = 5000;

// Most calls go straight to the system or to one of the parts. The object itself keeps what has to
// last between calls: which standard streams were open, whether a dialog may wait, and a
// registration for each new file not yet in its place. CreateBeside adds a registration; Replace
// and Remove end it.
class PosixPlatform : public Platform {
 public:
  // `has_standard_output`: whether standard output was open when the program started.
  PosixPlatform(bool has_standard_output, bool has_standard_error)
      : has_standard_output_(has_standard_output), has_standard_error_(has_standard_error) {}

  // The buffer starts at 256 bytes and doubles until the name and its closing null fit: a path of
  // 300 bytes fails once and fits in 512.
  std::optional<std::string> WorkingDirectory() override {
    std::vector<char> buffer(256);
    for (;;) {
      if (getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
      // Only ERANGE means the buffer was too small. Another error, such as a working directory
      // that has been deleted, would come back at every size, so it ends the loop.
      if (errno != ERANGE) return std::nullopt;
      buffer.resize(buffer.size() * 2);
    }
  }

  char PathSeparator() const override { return '/'; }

  std::string_view LineEnd() const override { return "\n"; }

  bool IsAbsolute(const std::string& path) const override {
    return !path.empty() && path[0] == '/';
  }

  // Makes one level only: a missing parent gives kPathNotFound. A name that is already there
  // counts as success, so callers may ask again without checking first.
  int MakeDirectory(const std::string& path) override {
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return 0;
    if (errno == ENOENT || errno == ENOTDIR) return result_code::kPathNotFound;
    if (errno == EACCES || errno == EPERM || errno == EROFS) return result_code::kAccessDenied;
    return result_code::kGeneralFailure;
  }

  // stat follows links, so a link to a regular file counts as one. A path that cannot be examined
  // gives false.
  bool IsOrdinaryFile(const std::string& path) override {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  Kind KindOf(const std::string& path) override {
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
      return S_ISREG(info.st_mode) ? Kind::kOrdinaryFile : Kind::kOther;
    // Only a path known to be missing is kNothing, and a link that leads nowhere is among these.
    // After another error, such as a folder that may not be searched, something could be there, so
    // the answer is kOther.
    return errno == ENOENT || errno == ENOTDIR ? Kind::kNothing : Kind::kOther;
  }

  std::optional<FileIdentity> IdentityOf(const std::string& path) override {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return IdentityFrom(info);
  }

  // Gives at most `most` names, in the order the system hands them out, not sorted. The list is
  // emptied first, so names from an earlier call never survive a failure.
  int ListDirectory(const std::string& path, size_t most,
                    std::vector<std::string>* names) override {
    names->clear();
    DIR* directory = opendir(path.c_str());
    if (!directory) {
      if (errno == ENOENT) return result_code::kFileNotFound;
      return errno == ENOTDIR || errno == EACCES ? result_code::kAccessDenied
                                                 : result_code::kGeneralFailure;
    }
    // The limit is tested against the names kept, so "." and ".." do not use it up: with a limit
    // of 2, the entries ".", "a", "..", "b", "c" give "a" and "b".
    while (names->size() < most) {
      const dirent* entry = readdir(directory);
      if (!entry) break;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names->emplace_back(name);
    }
    closedir(directory);
    return 0;
  }

  std::optional<std::string> ResolvedPath(const std::string& path) override {
    // Given a null buffer, realpath allocates the result with malloc, so it is copied and then
    // released with free. It fails unless every part of the path exists.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string name(resolved);
    free(resolved);
    return name;
  }

  // Compares with the effective user, and follows links: it is the target's owner that counts. A
  // path that cannot be examined is not this user's.
  bool OwnedByThisUser(const std::string& path) override {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && info.st_uid == geteuid();
  }

  std::unique_ptr<WriterLock> TryLockWriters(const std::string& path, int* code) override {
    return TryLockWritersOf(path, code);
  }

  std::unique_ptr<RoundLock> TryLockRound(const std::string& path, int milliseconds,
                                          int* code) override {
    return TryLockRoundOf(path, milliseconds, code);
  }

  std::unique_ptr<ShutdownHandling> HandleShutdown(std::function<void()> request) override {
    return HandleTerminatingSignals(std::move(request));
  }

  bool LoopbackPeerIsThisUser(uintptr_t socket, std::string* reason) override {
    return PosixLoopbackPeerIsThisUser(static_cast<int>(socket), reason);
  }

  // Only a successful start changes how later messages are shown; after a failed one this process
  // is no watcher, and its dialogs still wait.
  std::unique_ptr<Watcher> StartWatcher(const std::string& store_path, int* code) override {
    auto watcher = StartPosixWatcher(store_path, code);
    // A watcher must never wait for someone to close a dialog.
    if (watcher) dialogs_wait_ = false;
    return watcher;
  }

  bool WatcherRuns(const std::string& store_path) override { return WatcherRunsFor(store_path); }

  int StopWatcher(const std::string& store_path, int64_t* watcher_pid) override {
    return StopWatcherOf(store_path, watcher_pid);
  }

  // The time is split because nanosleep refuses a nanosecond part of a full second or more: 1500
  // ms becomes 1 s and 500000000 ns.
  void Pause(int milliseconds) override {
    timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // A signal cuts the sleep short and nanosleep stores what is left in `wait`, so the next turn
    // sleeps only the remainder and the pause does not start over.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
  }

  ClockReading TimeOfDay() override {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    // The last field is in hundredths of a second: 987654321 ns gives 98.
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
  }

  // Standard error comes first, so the report is written even where no dialog can be shown. The
  // result of that write is not looked at, and the dialog follows either way.
  void ShowMessage(std::string_view caption, std::string_view text, MessageStyle style) override {
    std::string lines(text);
    for (char& c : lines) {
      // On a terminal a lone carriage return would go back to the start of the line, and the next
      // line would overwrite the one before.
      if (c == '\r') c = '\n';
    }
    std::string report = std::string(caption) + "\n" + lines + "\n";
    PosixFile(2, PosixFile::Ownership::kBorrowed).Write(report);
    // Under a service manager standard error is the journal, and nobody sits at a dialog.
    if (UnderServiceManager()) return;
    ShowDialog(caption, lines, style, dialogs_wait_ ? DialogWait::kUntilClosed : DialogWait::kNo);
  }

  bool HasStandardOutput() override { return has_standard_output_; }

  bool WriteStandardError(std::string_view text) override {
    // A stream closed at the start now leads to /dev/null, where a write succeeds and nobody sees
    // it. The flag makes that case false.
    return has_standard_error_ && PosixFile(2, PosixFile::Ownership::kBorrowed).Write(text) == 0;
  }

  bool StartMailClient(const std::string& mail_client) override {
    return StartDetached(mail_client);
  }

  // plumo's own plan.
  bool CanStart(const std::string& mail_client, const std::string& directory) override {
    return CouldStartDetached(mail_client, directory);
  }

  std::optional<std::string> ProgramOnPath(std::string_view name) override {
    return FindOnWholePath(name);
  }

  // A HOME that is unset, empty or relative gives no store. With HOME=/home/user the result is
  // /home/user/.plumo/Plumo.ini; nothing is created or checked here.
  std::optional<std::string> HomeStore() override {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return std::nullopt;
    return std::string(home) + "/.plumo/Plumo.ini";
  }

  std::unique_ptr<StartedProgram> StartOnItsOwn(const std::string& program,
                                                const std::vector<std::string>& arguments,
                                                int* code) override {
    // The namespace is needed: the bare name would find this member function and not the one in
    // launch_posix.
    return plumo::StartOnItsOwn(program, arguments, code);
  }

  std::optional<std::string> SiblingProgram(std::string_view name) override {
    std::optional<std::string> folder = ProgramFolder();
    if (!folder) return std::nullopt;
    std::string path = *folder + "/" + std::string(name);
    // A file this user may not execute is treated like a missing one, so the caller need not find
    // out by a failed start.
    if (access(path.c_str(), X_OK) != 0) return std::nullopt;
    return path;
  }

  std::optional<std::string> StartupFolder() override { return std::nullopt; }
  int MakeStartupShortcut(const std::string&, const Shortcut&) override {
    return result_code::kNotSupported;
  }
  std::optional<Shortcut> ReadShortcut(const std::string&) override { return std::nullopt; }

  // `modified` counts nanoseconds since 1970; the fraction is dropped, so 1700000000123456789
  // becomes second 1700000000. The text has 19 characters for a four-digit year, well within the
  // 40, and is empty if the time cannot be converted.
  std::string LocalTimeOf(int64_t modified) override {
    const time_t seconds = static_cast<time_t>(modified / 1000000000);
    struct tm local;
    char text[40];
    if (!localtime_r(&seconds, &local) ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0) {
      return "";
    }
    return text;
  }

  bool OpenInBrowser(const std::string& path, std::string* reason) override {
    return OpenWithDesktop(path, kBrowserPatienceMs, reason);
  }

  std::unique_ptr<PrivateFile> CreatePrivateFile(std::string_view suffix, std::string_view content,
                                                 int* code) override {
    return CreatePosixPrivateFile(suffix, content, code);
  }

  std::unique_ptr<File> OpenForReading(const std::string& path, int* code) override {
    return OpenPosixFileForReading(path, code);
  }

  std::unique_ptr<File> Create(const std::string& path, int* code) override {
    return CreatePosixFile(path, code);
  }

  std::unique_ptr<File> StandardOutput() override {
    return std::make_unique<PosixFile>(1, PosixFile::Ownership::kBorrowed);
  }

  std::unique_ptr<File> CreateBeside(const std::string& path, Placement placement,
                                     Replacement* replacement, int* code) override {
    auto file = CreateFileBeside(path, placement, replacement, code);
    // An empty temp_path means there is no new file to clean up, so nothing is registered.
    if (!replacement->temp_path.empty()) {
      std::lock_guard<std::mutex> hold(pending_mutex_);
      // The path is both the key and the argument of the registration. If the path is already in
      // the map, the old registration stays and no second one is made.
      pending_.try_emplace(replacement->temp_path, replacement->temp_path);
    }
    return file;
  }

  int Replace(const Replacement& replacement) override {
    const int code = PutInPlace(replacement);
    // The registration ends only after success. When Replace fails the new file still lies beside
    // the target, and a terminating signal must still remove it.
    if (code == 0) EndPending(replacement.temp_path);
    return code;
  }

  std::vector<Leftover> LeftoversOf(const std::string& path) override {
    return LeftoversBeside(path);
  }

  std::vector<Leftover> LeftoversOfEach(const std::vector<std::string>& paths) override {
    return LeftoversBesideEach(paths);
  }

  void Remove(const std::string& path) override {
    unlink(path.c_str());
    // After the unlink, so there is no moment when the file exists without its registration. A
    // path that was never registered is simply not found in the map.
    EndPending(path);
  }

  int AddName(const std::string& path, const std::string& new_name) override {
    // Makes a hard link, which never overwrites an existing name. AT_SYMLINK_FOLLOW gives the new
    // name to the file a link leads to, not to the link itself.
    if (linkat(AT_FDCWD, path.c_str(), AT_FDCWD, new_name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return 0;
    }
    return errno == EEXIST ? result_code::kFileExists : CodeForOpenError(errno, new_name, true);
  }

 private:
  // Erasing destroys the registration, which gives its slot back for a later file. An empty or
  // unknown path erases nothing.
  void EndPending(const std::string& temp_path) {
    std::lock_guard<std::mutex> hold(pending_mutex_);
    pending_.erase(temp_path);
  }

  bool has_standard_output_;
  bool has_standard_error_;
  // Turns false once this process has started a watcher, and nothing here sets it back.
  bool dialogs_wait_ = true;
  // Guards `pending_`, which CreateBeside, Replace and Remove change.
  std::mutex pending_mutex_;
  std::map<std::string, TempFileRegistration> pending_;  // by path
};

// A closed standard stream would let the next open file take its number, and what
// was meant for the terminal would land in that file. Returns which of the three were
// open.
std::array<bool, 3> KeepStandardStreamsOpen() {
  std::array<bool, 3> open_before{};
  for (int fd = 0; fd <= 2; ++fd) {
    // F_GETFD changes nothing and fails with EBADF exactly when the number is not open.
    open_before[fd] = fcntl(fd, F_GETFD) >= 0 || errno != EBADF;
    if (!open_before[fd]) {
      int null_fd = open("/dev/null", O_RDWR);
      // open takes the lowest free number. Going up from 0, that is normally `fd` itself, and
      // closing it would open the gap again. Only a descriptor that landed on another number is
      // copied over and closed.
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
      }
    }
  }
  return open_before;
}

}  // namespace

std::unique_ptr<File> BorrowStandardInput() {
  return std::make_unique<PosixFile>(0, PosixFile::Ownership::kBorrowed);
}

std::unique_ptr<Platform> MakeSystemPlatform() {
  // Must run before the program opens files of its own: a file that had already taken number 1
  // would pass for standard output.
  const std::array<bool, 3> open_before = KeepStandardStreamsOpen();
  // A closed pipe on standard output is a write failure to report, not a silent death.
  signal(SIGPIPE, SIG_IGN);
  // The flags hold the state before /dev/null was put in, which can no longer be read from the
  // descriptors.
  return std::make_unique<PosixPlatform>(open_before[1], open_before[2]);
}

}  // namespace plumo
