// The user's private files on Linux.

#include "platform/private_file_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_posix.h"
#include "platform/result_codes.h"
#include "platform/terminating_signals_posix.h"

namespace plumo {

namespace {

// $XDG_RUNTIME_DIR when it is a folder of this user's that nobody else may enter; empty
// otherwise.
std::string PrivateRuntimeFolder() {
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  struct stat info;
  if (!folder || *folder != '/' || lstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return {};
  }
  return folder;
}

class PosixPrivateFile : public PrivateFile {
 public:
  PosixPrivateFile(std::string path, std::string made_folder)
      : path_(std::move(path)), made_folder_(std::move(made_folder)), registration_(path_) {}
  ~PosixPrivateFile() override {
    unlink(path_.c_str());
    if (!made_folder_.empty()) rmdir(made_folder_.c_str());
  }
  const std::string& path() const override { return path_; }

 private:
  std::string path_;
  std::string made_folder_;            // the folder made for it, removed with it
  TempFileRegistration registration_;  // a terminating signal removes it too
};

}  // namespace

std::unique_ptr<PrivateFile> CreatePosixPrivateFile(std::string_view suffix,
                                                    std::string_view content, int* code) {
  std::string made_folder;
  std::string folder = PrivateRuntimeFolder();
  if (folder.empty()) {
    const char* temp = std::getenv("TMPDIR");
    made_folder = std::string(temp && *temp == '/' ? temp : "/tmp") + "/plumo-XXXXXX";
    if (!mkdtemp(made_folder.data())) {
      *code = CodeForOpenError(errno, made_folder, true);
      return nullptr;
    }
    folder = made_folder;
  }
  std::string path = folder + "/plumo-edit-XXXXXX" + std::string(suffix);
  // O_EXCL: a name taken, by a link too, is never opened.
  const int fd = mkostemps(path.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) {
    *code = CodeForOpenError(errno, path, true);
    if (!made_folder.empty()) rmdir(made_folder.c_str());
    return nullptr;
  }
  auto file = std::make_unique<PosixPrivateFile>(path, made_folder);
  PosixFile writer(fd, PosixFile::Ownership::kOwned);
  *code = fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? writer.Write(content) : result_code::kAccessDenied;
  if (int closed = writer.Close(); *code == 0) *code = closed;
  if (*code != 0) return nullptr;
  return file;
}

}  // namespace plumo
