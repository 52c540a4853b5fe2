// Starting programs on Linux: the mail client, and the dialog programs that show
// messages.

#include "platform/launch_posix.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "platform/launch_plan.h"
#include "platform/result_codes.h"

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

// The child of StartProgram until its exec. It shares this process's memory, so it gets
// everything made beforehand and calls only the C library's system call wrappers: no
// allocation, and no instrumentation that would mark its stack in this process's memory.
struct ChildPlan {
  const char* path;
  char* const* argv;
  char* const* environment;
  bool own_session;
  bool input_from_null;
  bool default_interrupts;
  bool output_to_null;
  bool only_standard_descriptors;
  int descriptor_limit;  // one above the highest descriptor this process can have
  int error = 0;         // set by the child when nothing could be run
};

constexpr size_t kChildStackBytes = 64 * 1024;

int DescriptorLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > 1 << 20) {
    return 1 << 20;
  }
  return static_cast<int>(limit.rlim_cur);
}

__attribute__((no_sanitize("address"))) int RunChild(void* argument) {
  ChildPlan& plan = *static_cast<ChildPlan*>(argument);
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &default_action, nullptr);
  // A handler is reset because it would run here, in this process's memory; an
  // inherited SIG_IGN, as under nohup, is passed on unless the interrupts are asked
  // for. glibc's posix_spawn looks at all 64 signals instead, a system call each.
  for (int signal_number : kCaughtSignals) {
    struct sigaction old;
    if (plan.default_interrupts || (sigaction(signal_number, nullptr, &old) == 0 &&
                                    old.sa_handler != SIG_IGN && old.sa_handler != SIG_DFL)) {
      sigaction(signal_number, &default_action, nullptr);
    }
  }
  if (plan.own_session) setsid();
  if (plan.input_from_null) {
    int input = open("/dev/null", O_RDONLY);
    if (input < 0 || (input != 0 && (dup2(input, 0) < 0 || close(input) != 0))) {
      plan.error = errno;
      _exit(127);
    }
  }
  if (plan.output_to_null) {
    int output = open("/dev/null", O_WRONLY);
    if (output < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0 ||
        (output > 2 && close(output) != 0)) {
      plan.error = errno;
      _exit(127);
    }
  }
  if (plan.only_standard_descriptors && syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
    // Kernels before 5.9 have no close_range.
    for (int descriptor = 3; descriptor < plan.descriptor_limit; ++descriptor) close(descriptor);
  }
  // Nothing this process blocks is passed on: a watcher blocks the terminating signals.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(plan.path, plan.argv, plan.environment);
  plan.error = errno;
  _exit(127);
}

}  // namespace

pid_t StartProgram(const std::string& program, std::vector<std::string> arguments,
                   const StartOptions& options) {
  std::optional<std::string> path = program;
  if (options.search_path && program.find('/') == std::string::npos) path = FindProgram(program);
  if (!path) return -1;
  std::vector<char*> argv = ArgumentVector(arguments);
  ChildPlan plan{.path = path->c_str(),
                 .argv = argv.data(),
                 .environment = environ,
                 .own_session = options.own_session,
                 .input_from_null = options.input_from_null,
                 .default_interrupts = options.default_interrupts,
                 .output_to_null = options.output_to_null,
                 .only_standard_descriptors = options.only_standard_descriptors,
                 .descriptor_limit = DescriptorLimit()};
  // No signal may reach the child before it has reset this process's handlers: it runs
  // in this process's memory until its exec.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  alignas(16) unsigned char stack[kChildStackBytes];
  pid_t pid = clone(RunChild, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (pid > 0 && plan.error != 0) {
    WaitForExit(pid);
    pid = -1;
  }
  return pid > 0 ? pid : -1;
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

class PosixStartedProgram final : public StartedProgram {
 public:
  explicit PosixStartedProgram(pid_t pid) : pid_(pid) {}
  // A program still running is reaped by a thread of its own once it ends, so that
  // none is left a zombie while this process runs on.
  ~PosixStartedProgram() override {
    if (!status_) std::thread([pid = pid_] { WaitForExit(pid); }).detach();
  }

  std::optional<int> ExitStatus() override {
    if (status_) return status_;
    int status = 0;
    pid_t ended;
    do {
      ended = waitpid(pid_, &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == pid_) {
      status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                : WIFEXITED(status) ? WEXITSTATUS(status)
                                    : -1;
    } else if (ended < 0) {
      status_ = -1;  // reaped elsewhere
    }
    return status_;
  }

 private:
  pid_t pid_;
  std::optional<int> status_;
};

}  // namespace

std::unique_ptr<StartedProgram> StartOnItsOwn(const std::string& program,
                                              const std::vector<std::string>& arguments,
                                              int* code) {
  if (program.find('/') == std::string::npos && !FindProgram(program)) {
    *code = result_code::kFileNotFound;
    return nullptr;
  }
  const pid_t pid = StartProgram(program, arguments,
                                 {.search_path = true,
                                  .own_session = true,
                                  .output_to_null = true,
                                  .only_standard_descriptors = true});
  if (pid < 0) {
    *code = result_code::kGeneralFailure;
    return nullptr;
  }
  return std::make_unique<PosixStartedProgram>(pid);
}

namespace {

// The dialogs started and not waited for, until they are reaped.
std::vector<pid_t> unwaited_dialogs;

void ReapEndedDialogs() {
  std::erase_if(unwaited_dialogs, [](pid_t pid) {
    int status;
    const pid_t reaped = waitpid(pid, &status, WNOHANG);
    return reaped == pid || (reaped < 0 && errno == ECHILD);
  });
}

// Runs a program to its end, or only starts it.
void Run(const std::string& program, std::vector<std::string> arguments, DialogWait wait) {
  const pid_t pid = StartProgram(program, std::move(arguments), {});
  if (wait == DialogWait::kUntilClosed) {
    WaitForExit(pid);
  } else if (pid > 0) {
    unwaited_dialogs.push_back(pid);
  }
}

bool HasGraphicalSession() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> FindOnWholePath(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  const std::string path = PathVariable();
  std::string whole;
  for (size_t start = 0; start <= path.size();) {
    size_t colon = std::min(path.find(':', start), path.size());
    std::string_view folder = std::string_view(path).substr(start, colon - start);
    if (folder.starts_with('/')) (whole.empty() ? whole : whole += ':') += folder;
    start = colon + 1;
  }
  if (whole.empty()) return std::nullopt;
  return FindOnPath(name, whole, SystemProbe());
}

bool CouldStartDetached(const std::string& name, const std::string& directory) {
  auto any_opener = [] { return std::optional<std::string>(kOpener); };
  return PlanLaunch(name, PathVariable(), any_opener, SystemProbe(directory)).has_value();
}

bool StartDetached(const std::string& name) {
  // Not waited for: the rotator ends right after, and leaves the mail client to init.
  std::optional<Launch> launch = PlanLaunch(name, PathVariable(), FindOpener, SystemProbe());
  return launch && StartProgram(launch->program, launch->arguments, {.own_session = true}) > 0;
}

bool OpenWithDesktop(const std::string& path, int patience_ms, std::string* reason) {
  std::optional<std::string> opener = FindOpener();
  if (!opener) {
    *reason = std::string(kOpener) + " is not installed";
    return false;
  }
  const pid_t pid = StartProgram(*opener, {kOpener, path}, {.own_session = true});
  if (pid < 0) {
    *reason = std::string(kOpener) + " could not be started";
    return false;
  }
  int status = 0;
  for (int waited = 0;; waited += 50) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) return true;
    if (waited >= patience_ms) return true;
    usleep(50 * 1000);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  // xdg-open's own statuses.
  const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  *reason = exit_status == 3 ? std::string(kOpener) + " found no program to open it with"
            : exit_status == 4
                ? "the browser could not be started"
                : std::string(kOpener) + " ended with exit status " + std::to_string(exit_status);
  return false;
}

void ShowDialog(std::string_view caption, const std::string& text, MessageStyle style,
                DialogWait wait) {
  ReapEndedDialogs();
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
    Run(*zenity, {"zenity", zenity_kind, "--no-markup", "--title=" + title, "--text=" + text},
        wait);
  } else if (auto kdialog = FindProgram("kdialog")) {
    Run(*kdialog, {"kdialog", "--title", title, kdialog_kind, text}, wait);
  } else if (auto xmessage = FindProgram("xmessage")) {
    Run(*xmessage, {"xmessage", "-center", "-title", title, "-buttons", "OK", text}, wait);
  }
}

}  // namespace plumo
