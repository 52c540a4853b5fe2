#ifndef PLUMO_PLATFORM_PLATFORM_H_
#define PLUMO_PLATFORM_PLATFORM_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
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

// The files, and what else the programs need from the operating system: the clock,
// messages to the user and starting the mail client. Tests replace it.
class Platform : public FileSystem {
 public:
  // Never fails: a system whose clock cannot be read reports midnight.
  virtual ClockReading TimeOfDay() = 0;

  // Shows `text` to the user, whose lines are separated by a single CR, and returns
  // once the user has seen it (a modal box, or a line on standard error where no
  // desktop is there to show one). Never fails.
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

  // Takes, without waiting, the writers' lock of the file `path` leads to (its links
  // followed, so that two links to one store share it). The lock outlives the file's
  // replacement and leaves no file behind. Returns null and sets *code when it cannot:
  // 33 while another program holds it.
  virtual std::unique_ptr<WriterLock> TryLockWriters(const std::string& path, int* code) = 0;
  // Waits about `milliseconds`.
  virtual void Pause(int milliseconds) = 0;

  // Becomes the one watcher of the store `store_path` leads to (its links followed),
  // by a mark of the system's that leaves no file and is not the writers' lock.
  // Returns null and sets *code when it cannot: 33 while another watcher runs.
  virtual std::unique_ptr<Watcher> StartWatcher(const std::string& store_path, int* code) = 0;
  // Asks the watcher of that store to stop and waits, about ten seconds at most, for
  // its end. Returns 0 once it ended, 2 when none runs, or another result code.
  virtual int StopWatcher(const std::string& store_path) = 0;
  // Whether a watcher of that store runs, asked by the same mark; it is not disturbed.
  virtual bool WatcherRuns(const std::string& store_path) = 0;
};

// The platform of the machine the program was built for.
std::unique_ptr<Platform> MakeSystemPlatform();

// This process's standard input, which closing leaves open. It reads as empty where
// there is none.
std::unique_ptr<File> BorrowStandardInput();

}  // namespace plumo

#endif  // PLUMO_PLATFORM_PLATFORM_H_
