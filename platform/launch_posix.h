#ifndef PLUMO_PLATFORM_LAUNCH_POSIX_H_
#define PLUMO_PLATFORM_LAUNCH_POSIX_H_

#include <signal.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace plumo {

struct StartOptions {
  bool search_path = false;         // `program` is looked up on PATH when it has no '/'
  bool input_from_null = true;      // standard input from /dev/null, or this process's own
  bool own_session = false;         // out of this process's terminal session
  bool default_interrupts = false;  // SIGINT and SIGQUIT at their default actions too
  bool output_to_null = false;      // standard output and error to /dev/null too
  // None of this process's descriptors but the three standard ones, whether or not they
  // are marked close-on-exec (Asio's sockets are not).
  bool only_standard_descriptors = false;
};

// The signals this program may catch. StartProgram resets their handlers in the child
// before anything can reach it, since the child runs in this process's memory until its
// exec; a handler on any other signal would have to be added here.
inline constexpr int kCaughtSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// Starts `program` with the argument vector `arguments` (argv[0] first), never through
// a shell, with the default action for SIGPIPE, which this process ignores, and no
// signal blocked. Returns its process id once `program` is loaded, or -1 when it could
// not be started, a script whose interpreter is missing included.
pid_t StartProgram(const std::string& program, std::vector<std::string> arguments,
                   const StartOptions& options);

// Waits for a program StartProgram started: its exit status, 128 + the signal that ended
// it, or -1 when `pid` is -1.
int WaitForExit(pid_t pid);

// Platform::StartOnItsOwn: in a session of its own, standard streams on /dev/null, no
// other descriptor.
std::unique_ptr<StartedProgram> StartOnItsOwn(const std::string& program,
                                              const std::vector<std::string>& arguments, int* code);

// Starts `name` as the desktop would (see PlanLaunch), in a session of its own with
// standard input from /dev/null, and does not wait for it. False when nothing started.
bool StartDetached(const std::string& name);
// Whether StartDetached(name), called in `directory`, would start something. A document
// or a URL counts whether or not the desktop's opener is installed.
bool CouldStartDetached(const std::string& name, const std::string& directory);

// Platform::ProgramOnPath: `name` in the first folder of PATH, of those that are whole
// paths, where it is an executable file.
std::optional<std::string> FindOnWholePath(std::string_view name);

// Opens the document `path` with the desktop's opener (xdg-open), in a session of its
// own, and waits up to `patience_ms` for its exit status: an opener still running then
// has started a browser that keeps it. False, with *reason, when it could not.
bool OpenWithDesktop(const std::string& path, int patience_ms, std::string* reason);

enum class DialogWait { kUntilClosed, kNo };

// Shows `text` (lines separated by LF) in a desktop dialog, with zenity, kdialog or
// xmessage, whichever is installed first, and with kUntilClosed waits until it is
// closed; dialogs not waited for are reaped at the next call. Does nothing outside a
// graphical session or when none of them is installed.
void ShowDialog(std::string_view caption, const std::string& text, MessageStyle style,
                DialogWait wait);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_LAUNCH_POSIX_H_
