// The user's private files on Windows.

#include "platform/private_file_win32.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_win32.h"

namespace plumo {

namespace {

// Owns the file on disk: destroying the object deletes it, so the path is good only during the
// object's lifetime.
class Win32PrivateFile : public PrivateFile {
 public:
  explicit Win32PrivateFile(std::string path) : path_(std::move(path)) {}
  ~Win32PrivateFile() override { DeleteFileA(path_.c_str()); }
  const std::string& path() const override { return path_; }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<PrivateFile> CreateWin32PrivateFile(std::string_view suffix,
                                                    std::string_view content, int* code) {
  // The temporary folder of the user's profile, which other users may not enter.
  char folder[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH) {
    *code = LastCode();
    return nullptr;
  }
  // CREATE_NEW refuses a name already taken, and the next number is tried: process 1234 with
  // suffix ".txt" goes from plumo-edit-1234-0.txt to plumo-edit-1234-1.txt. Any other error ends
  // the search at once.
  for (unsigned attempt = 0;; ++attempt) {
    std::string name = std::string(folder, length) + "plumo-edit-" +
                       std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) +
                       std::string(suffix);
    auto file = OpenHandle(name, GENERIC_WRITE, CREATE_NEW, Win32File::Ownership::kOwned, code);
    if (!file) {
      if (*code != ERROR_FILE_EXISTS || attempt > 100) return nullptr;
      continue;
    }
    // Made only once the file is this call's own, so a file that was already there is not deleted.
    // From here a failed return removes the new one.
    auto made = std::make_unique<Win32PrivateFile>(name);
    *code = file->Write(content);
    // Closes after a failed write too, but keeps the first error.
    if (int closed = file->Close(); *code == 0) *code = closed;
    if (*code != 0) return nullptr;
    return made;
  }
}

}  // namespace plumo
