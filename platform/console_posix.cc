// The console on Linux and other POSIX systems.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/console.h"
#include "platform/launch_plan.h"
#include "platform/launch_posix.h"
#include "platform/platform.h"

namespace plumo {

namespace {

// The files a launch plan names, as plumo started in `directory` would find them.
LaunchProbe ProbeFrom(const std::string& directory) {
  auto in_directory = [directory](const std::string& path) {
    return path.starts_with('/') ? path : directory + "/" + path;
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

class PosixConsole : public Console {
 public:
  std::unique_ptr<File> StandardInput() override { return BorrowStandardInput(); }
  bool StandardInputIsTerminal() override { return isatty(0) == 1; }

  void WriteError(std::string_view text) override {
    while (!text.empty()) {
      ssize_t put = write(2, text.data(), text.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;
      text.remove_prefix(static_cast<size_t>(put));
    }
  }

  std::optional<std::string> Environment(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  }

  std::string DefaultEditor() const override { return "vi"; }

  int RunAndWait(const std::vector<std::string>& argv) override {
    if (argv.empty()) return -1;
    // The editor shares this terminal: it keeps standard input.
    return WaitForExit(
        StartProgram(argv[0], argv, {.search_path = true, .input_from_null = false}));
  }

  // plumo's own plan. A document or a URL counts whether or not the desktop's opener
  // is installed.
  bool CanStart(const std::string& mail_client, const std::string& directory) override {
    return PlanLaunch(mail_client, PathVariable(), std::string("xdg-open"), ProbeFrom(directory))
        .has_value();
  }

  bool SameFile(const std::string& a, const std::string& b) override {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }

  bool IsAbsolute(const std::string& path) const override {
    return !path.empty() && path[0] == '/';
  }
};

}  // namespace

std::unique_ptr<Console> MakeSystemConsole() { return std::make_unique<PosixConsole>(); }

}  // namespace plumo
