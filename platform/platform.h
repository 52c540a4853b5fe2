#ifndef PLUMO_PLATFORM_PLATFORM_H_
#define PLUMO_PLATFORM_PLATFORM_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/shortcut.h"
#include "platform/watcher.h"

namespace plumo {

// Time of day as the system clock reports it.
struct ClockReading {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

enum class MessageStyle {
  kWarning,      // a modal box with the exclamation icon
  kSystemError,  // the platform's own report of an unhandled error
  kInformation,  // a box with the information icon, for text the user asked for
};

// Held while a program changes a store, so that one writer at a time does.
class WriterLock {
 public:
  virtual ~WriterLock() = default;
};

// Held while a program reads and replaces the saved round of a store.
class RoundLock {
 public:
  virtual ~RoundLock() = default;
};

// A file only this user may read, made by CreatePrivateFile; dropping it removes it.
class PrivateFile {
 public:
  virtual ~PrivateFile() = default;
  virtual const std::string& path() const = 0;
};

// Held while the program, not the system, answers the requests to end it.
class ShutdownHandling {
 public:
  virtual ~ShutdownHandling() = default;
};

// A program StartOnItsOwn started. Dropping it leaves the program running (on Linux it
// is reaped once it ends).
class StartedProgram {
 public:
  virtual ~StartedProgram() = default;
  // Its exit status once it has ended (128 + the signal that ended it, on Linux);
  // nullopt while it runs. Never waits.
  virtual std::optional<int> ExitStatus() = 0;
};

// The files, and what else the programs need from the operating system: the clock,
// messages to the user, starting the mail client, the user's own store and private
// files. Tests replace it.
class Platform : public FileSystem {
 public:
  // Never fails: a system whose clock cannot be read reports midnight.
  virtual ClockReading TimeOfDay() = 0;

  // Shows `text` to the user, whose lines are separated by a single CR, and returns
  // once the user has seen it (a modal box, or a line on standard error where no
  // desktop is there to show one). Once the process is a watcher (StartWatcher), the
  // box is shown without waiting for it to be closed. Under a service manager, whose
  // journal receives standard error, the line alone. Never fails.
  virtual void ShowMessage(std::string_view caption, std::string_view text, MessageStyle style) = 0;
  // True when something receives what the process writes to standard output: false
  // when it is closed, and for a Windows program started without a redirection (these
  // programs have no console).
  virtual bool HasStandardOutput() = 0;
  // Writes `text`, whose lines end in LF, to standard error. Returns false when nothing
  // receives it there (closed when the program started; a Windows program without a
  // console), or the write failed.
  virtual bool WriteStandardError(std::string_view text) = 0;
  // Starts the program or opens the document or URL `mail_client` the way the desktop
  // would, without a shell and without waiting for it. Returns false when nothing
  // could be started.
  virtual bool StartMailClient(const std::string& mail_client) = 0;
  // Starts `program` (looked up on PATH when it names no folder) with `arguments`
  // (argv[0] first), never through a shell, as a program of its own that outlives this
  // one: in a session (Windows: a process group) of its own, without a console, its
  // standard streams on the null device, and none of this process's other descriptors
  // or handles. Returns null and sets *code (2 when there is no such program) when it
  // could not be started.
  virtual std::unique_ptr<StartedProgram> StartOnItsOwn(const std::string& program,
                                                        const std::vector<std::string>& arguments,
                                                        int* code) = 0;
  // The program `name` (without .exe) installed beside this process's program, in
  // ProgramFolder: its path, with ".exe" on Windows; nullopt when there is none.
  virtual std::optional<std::string> SiblingProgram(std::string_view name) = 0;
  // The folder whose shortcuts the desktop opens at each login: Windows' Startup folder
  // of this user. nullopt where the system has none (Linux, whose desktops read
  // autostart entries).
  virtual std::optional<std::string> StartupFolder() = 0;
  // Makes the shortcut `name` (a file name: no folder, ending in ".lnk") in StartupFolder,
  // in the place of any there: written beside it and put in its place in one step, so no
  // half shortcut is ever started. Returns 0; 50 where the system has no Startup folder;
  // 5 for a name that is no such file name; else CreateBeside's and Replace's codes.
  virtual int MakeStartupShortcut(const std::string& name, const Shortcut& shortcut) = 0;
  // What the shortcut `path` starts; nullopt where it is none, cannot be read, or the
  // system has no shortcuts.
  virtual std::optional<Shortcut> ReadShortcut(const std::string& path) = 0;
  // A FileIdentity's `modified` as the local time it was, "2024-05-01T13:45:07".
  virtual std::string LocalTimeOf(int64_t modified) = 0;
  // Whether plumo, started in `directory`, could start `mail_client`: a program on PATH,
  // an existing file, or a URL.
  virtual bool CanStart(const std::string& mail_client, const std::string& directory) = 0;
  // The program `name` (a bare name, without .exe) in the first folder of PATH that holds
  // it as a program (Windows: `name`.exe), as a whole path, so that it names the same
  // program wherever it is started; on POSIX, folders of PATH that are no whole path are
  // passed over. nullopt when none holds it.
  virtual std::optional<std::string> ProgramOnPath(std::string_view name) = 0;
  // Opens the document `path` in the desktop's web browser, without a shell, and waits
  // a few seconds at most for the opener to say whether it could. False, with
  // *reason in the system's words, when it could not.
  virtual bool OpenInBrowser(const std::string& path, std::string* reason) = 0;
  // Writes `content` into a new file that only this user can read or reach, in a folder
  // of the user's own (POSIX: $XDG_RUNTIME_DIR when it is the user's and private, else a
  // new 0700 folder; Windows: the user's temporary folder), created exclusively, never
  // through a link, its name ending in `suffix`. Returns null and sets *code when it cannot.
  virtual std::unique_ptr<PrivateFile> CreatePrivateFile(std::string_view suffix,
                                                         std::string_view content, int* code) = 0;
  // The store of the user's own, for where none is named and the working directory holds
  // none: ~/.plumo/Plumo.ini, or %APPDATA%\Plumo\Plumo.ini. nullopt when the system does
  // not tell where the user's files are.
  virtual std::optional<std::string> HomeStore() = 0;

  // Takes, without waiting, the writers' lock of the file `path` leads to (its links
  // followed, so that two links to one store share it). The lock outlives the file's
  // replacement. On POSIX it is a lock on the store's lock file (LockFileOf), which is
  // made when missing and never removed: only those who may write the store may open it,
  // so no one else can hold the lock. Windows takes a named mutex of the session, which
  // leaves no file. Returns null and sets *code when it cannot: 33 while another program
  // holds it, 50 where the file system gives no locks (a network file system), 80 for a
  // lock file that is no ordinary file or belongs to another user than this one and the
  // store's owner.
  virtual std::unique_ptr<WriterLock> TryLockWriters(const std::string& path, int* code) = 0;
  // Waits about `milliseconds`.
  virtual void Pause(int milliseconds) = 0;
  // Takes the lock of the saved round of the store `path` leads to, waiting about
  // `milliseconds` at most while another program holds it. It is not the writers' lock:
  // neither keeps the other. It outlives the replacement of the round's file. On POSIX
  // an open file description lock on the store's lock file (LockFileOf), opened or made
  // as TryLockWriters does, so that only those who may write the store can hold it;
  // Windows takes a named mutex of the session. Returns null and sets *code when it
  // cannot: 33 while another program held it all that time, 50 where the file system
  // gives no such locks, 80 as TryLockWriters, or the open's code.
  virtual std::unique_ptr<RoundLock> TryLockRound(const std::string& path, int milliseconds,
                                                  int* code) = 0;

  // Becomes the one watcher of the store `store_path` leads to: known by its folder's
  // identity and its file name, so that every path to it, through links or mounts,
  // finds one watcher. The mark is not the writers' lock, and no other user can take
  // or answer in its place (on Linux a socket in a folder only this user may enter,
  // removed at the end). Returns null and sets *code when it cannot: 33 while another
  // watcher runs, 1001 or 1002 when the system's watches are used up.
  virtual std::unique_ptr<Watcher> StartWatcher(const std::string& store_path, int* code) = 0;
  // Asks the watcher of that store to stop and waits, about ten seconds at most, for
  // its end. Returns 0 once it ended, 2 when none runs, 5 when what answers is not this
  // user's (it was sent nothing), 121 when the watcher does not answer (its process id
  // in *watcher_pid where known, else 0), or another result code.
  virtual int StopWatcher(const std::string& store_path, int64_t* watcher_pid) = 0;
  // Whether a watcher of that store runs, asked by the same mark; it is not disturbed.
  // Never waits for the watcher.
  virtual bool WatcherRuns(const std::string& store_path) = 0;

  // Until the value returned is dropped, an interrupt or a request to end the program
  // (SIGINT, SIGTERM; Ctrl+C, Ctrl+Break on Windows) no longer ends it: `request` is
  // called instead, on a thread of the platform's, and the program ends by itself. A
  // hangup still ends it, and a signal the program was started to ignore stays ignored.
  // Returns null when it cannot, and while another such value is held.
  virtual std::unique_ptr<ShutdownHandling> HandleShutdown(std::function<void()> request) = 0;

  // Whether the other end of the accepted loopback TCP connection `socket` (its
  // descriptor on Linux, its SOCKET on Windows) is a socket of this user: of the
  // effective user on Linux, of a process with this process's token user on Windows.
  // Reads nothing from the connection. False, with *reason in words for a log line, when
  // it is another user's or cannot be told.
  virtual bool LoopbackPeerIsThisUser(uintptr_t socket, std::string* reason) = 0;
};

// The store's lock file: beside the final target `target` of the store, its name and
// ".lock" (Plumo.ini.lock). It holds nothing; it is there to be locked.
inline std::string LockFileOf(const std::string& target) { return target + ".lock"; }

// The platform of the machine the program was built for.
std::unique_ptr<Platform> MakeSystemPlatform();

// This process's standard input, which closing leaves open. It reads as empty where
// there is none.
std::unique_ptr<File> BorrowStandardInput();

}  // namespace plumo

#endif  // PLUMO_PLATFORM_PLATFORM_H_
