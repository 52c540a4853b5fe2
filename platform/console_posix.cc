// The console on Linux.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/console.h"
#include "platform/launch_posix.h"
#include "platform/platform.h"
#include "platform/result_codes.h"

namespace plumo {

namespace {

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

  // plumo's own plan.
  bool CanStart(const std::string& mail_client, const std::string& directory) override {
    return CouldStartDetached(mail_client, directory);
  }

  bool IsAbsolute(const std::string& path) const override {
    return !path.empty() && path[0] == '/';
  }

  std::optional<std::string> HomeStore() override {
    std::optional<std::string> home = Environment("HOME");
    if (!home || home->empty() || (*home)[0] != '/') return std::nullopt;
    return *home + "/.plumo/Plumo.ini";
  }

  int MakeDirectory(const std::string& path) override {
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return 0;
    if (errno == ENOENT || errno == ENOTDIR) return result_code::kPathNotFound;
    if (errno == EACCES || errno == EPERM || errno == EROFS) return result_code::kAccessDenied;
    return result_code::kGeneralFailure;
  }
};

}  // namespace

std::unique_ptr<Console> MakeSystemConsole() { return std::make_unique<PosixConsole>(); }

}  // namespace plumo
