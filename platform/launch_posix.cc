// Starting programs on Linux: the mail client, and the dialog programs that show
// messages.

#include "platform/launch_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/launch_plan.h"

extern char** environ;

namespace plumo {

namespace {

// The desktop's opener of documents and URLs.
constexpr char kOpener[] = "xdg-open";

// The files a launch plan names, as a program started in `directory` finds them; empty
// is this process's working directory.
LaunchProbe SystemProbe(const std::string& directory = {}) {
  auto in_directory = [directory](const std::string& path) {
    return directory.empty() || path.starts_with('/') ? path : directory + "/" + path;
  };
  return {[in_directory](const std::string& path) {
            struct stat info;
            std::string name = in_directory(path);
            return stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                   access(name.c_str(), X_OK) == 0;
          },
          [in_directory](const std::string& path) {
            struct stat info;
            return stat(in_directory(path).c_str(), &info) == 0;
          }};
}

std::string PathVariable() {
  const char* path = std::getenv("PATH");
  return path ? path : "/usr/bin:/bin";
}

std::optional<std::string> FindProgram(std::string_view name) {
  return FindOnPath(name, PathVariable(), SystemProbe());
}

std::optional<std::string> FindOpener() { return FindProgram(kOpener); }

std::vector<char*> ArgumentVector(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

pid_t StartProgram(const std::string& program, std::vector<std::string> arguments,
                   const StartOptions& options) {
  std::vector<char*> argv = ArgumentVector(arguments);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input_from_null) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  if (options.default_interrupts) {
    for (int signal_number : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaddset(&defaults, signal_number);
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A watcher blocks the terminating signals; what it starts must not inherit that.
  sigset_t unblocked;
  sigemptyset(&unblocked);
  posix_spawnattr_setsigmask(&attributes, &unblocked);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (options.own_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes, flags);
  auto spawn = options.search_path ? posix_spawnp : posix_spawn;
  pid_t pid = -1;
  if (spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitForExit(pid_t pid) {
  if (pid <= 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Runs a program to its end.
void RunAndWait(const std::string& program, std::vector<std::string> arguments) {
  WaitForExit(StartProgram(program, std::move(arguments), {}));
}

bool HasGraphicalSession() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

bool CouldStartDetached(const std::string& name, const std::string& directory) {
  auto any_opener = [] { return std::optional<std::string>(kOpener); };
  return PlanLaunch(name, PathVariable(), any_opener, SystemProbe(directory)).has_value();
}

bool StartDetached(const std::string& name) {
  // Not waited for: the rotator ends right after, and leaves the mail client to init.
  std::optional<Launch> launch = PlanLaunch(name, PathVariable(), FindOpener, SystemProbe());
  return launch && StartProgram(launch->program, launch->arguments, {.own_session = true}) > 0;
}

void ShowDialog(std::string_view caption, const std::string& text, MessageStyle style) {
  if (!HasGraphicalSession()) return;
  std::string zenity_kind = "--warning";
  std::string kdialog_kind = "--sorry";
  if (style == MessageStyle::kSystemError) {
    zenity_kind = kdialog_kind = "--error";
  } else if (style == MessageStyle::kInformation) {
    zenity_kind = "--info";
    kdialog_kind = "--msgbox";
  }
  std::string title(caption);
  if (auto zenity = FindProgram("zenity")) {
    RunAndWait(*zenity,
               {"zenity", zenity_kind, "--no-markup", "--title=" + title, "--text=" + text});
  } else if (auto kdialog = FindProgram("kdialog")) {
    RunAndWait(*kdialog, {"kdialog", "--title", title, kdialog_kind, text});
  } else if (auto xmessage = FindProgram("xmessage")) {
    RunAndWait(*xmessage, {"xmessage", "-center", "-title", title, "-buttons", "OK", text});
  }
}

}  // namespace plumo
