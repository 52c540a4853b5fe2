#ifndef PLUMO_PLATFORM_CONSOLE_H_
#define PLUMO_PLATFORM_CONSOLE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace plumo {

// What plumo-edit needs from the system besides the platform: standard input and standard
// error, the environment and users' home folders, running the user's text editor, and what a new
// store holds on this system. Tests replace it.
class Console {
 public:
  virtual ~Console() = default;

  // Standard input as a file to read to its end. Never null.
  virtual std::unique_ptr<File> StandardInput() = 0;
  virtual bool StandardInputIsTerminal() = 0;
  // Writes to standard error. Never fails.
  virtual void WriteError(std::string_view text) = 0;

  // nullopt when the variable is not set.
  virtual std::optional<std::string> Environment(const std::string& name) = 0;
  // The home folder of the user named `name`, for "~name/" typed where a path goes.
  struct UserHome {
    enum class Kind {
      kFound,
      kNoSuchUser,    // the system knows no such user, or no absolute folder of theirs
      kNotSupported,  // this system has no ~name (Windows)
    };
    Kind kind = Kind::kNoSuchUser;
    std::string folder;  // kFound: an absolute path
  };
  virtual UserHome HomeOfUser(const std::string& name) = 0;
  // The editor used when neither VISUAL nor EDITOR is set.
  virtual std::string DefaultEditor() const = 0;
  // What a new store holds on this system where it is told nothing else: LF line ends
  // or CR LF, and the second signature file ("" is standard output).
  struct StoreDefaults {
    bool lf = false;
    std::string sig2_file;
  };
  virtual StoreDefaults NewStoreDefaults() const = 0;
  // What a run of the user's editor came to.
  struct EditorRun {
    int status = -1;           // its exit status, 128 + the signal that ended it, or -1
                               // when it could not be started
    int64_t milliseconds = 0;  // how long it ran
  };
  // Runs the user's editor `argv` directly, never through a shell, with this process's
  // standard streams, and waits for its end. argv[0] is found on PATH when it names no
  // directory. While it runs, Ctrl+C and Ctrl+\ (SIGINT, SIGQUIT) are the editor's alone,
  // as git leaves them, and a hangup or SIGTERM that ends this process first writes
  // `on_termination` to standard error.
  virtual EditorRun RunEditor(const std::vector<std::string>& argv,
                              std::string_view on_termination) = 0;
};

// The console of the machine the program was built for.
std::unique_ptr<Console> MakeSystemConsole();

}  // namespace plumo

#endif  // PLUMO_PLATFORM_CONSOLE_H_
