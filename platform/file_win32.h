/*
 * Wraps a Windows handle as a File and turns failed system calls into result codes. OpenHandle
 * gives a Win32File whose Ownership decides what later calls do with the handle: use it, flush it,
 * close it or leave it alone. The codes come from LastCode, which reads the thread's last error.
 */
#ifndef PLUMO_PLATFORM_FILE_WIN32_H_
#define PLUMO_PLATFORM_FILE_WIN32_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace plumo {

// Files on Windows, for the parts of the platform.

enum class Operation { kOpen, kRead, kWrite, kClose };

// The result code (result_codes.h) of a failed call's error number.
int CodeForError(DWORD error, Operation operation);
// Whether `handle` is a stream that is there (a standard stream may not be).
bool IsAttached(HANDLE handle);
std::optional<FileIdentity> IdentityOfHandle(HANDLE handle);

// Call it directly after the failed call, since another system call in between may overwrite the
// thread's last error.
int LastCode(Operation operation = Operation::kOpen);

class Win32File final : public File {
 public:
  // kDiscarding stands for a standard stream that is not there: it reads nothing and
  // takes every write.
  enum class Ownership { kOwned, kOwnedSynced, kBorrowed, kDiscarding };
  Win32File(HANDLE handle, Ownership ownership) : handle_(handle), ownership_(ownership) {}
  // The code of this Close is lost; a caller that must know whether the flush or the close failed
  // calls Close itself first.
  ~Win32File() override { Close(); }

  std::ptrdiff_t Read(char* data, size_t size, int* code) override {
    if (ownership_ == Ownership::kDiscarding) return 0;
    DWORD got = 0;
    // A DWORD cannot hold every size_t, so one call asks for at most 1 GiB: a 3 GiB request gets 1
    // GiB or less, and the caller reads on.
    DWORD want = size > 1u << 30 ? 1u << 30 : static_cast<DWORD>(size);
    if (!ReadFile(handle_, data, want, &got, nullptr)) {
      // The writer has closed its end of the pipe, which is the end of the input and not an error.
      if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
      *code = LastCode(Operation::kRead);
      return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
  }

  int Write(std::string_view data) override {
    if (ownership_ == Ownership::kDiscarding) return 0;
    while (!data.empty()) {
      DWORD put = 0;
      DWORD want = data.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(data.size());
      if (!WriteFile(handle_, data.data(), want, &put, nullptr)) return LastCode(Operation::kWrite);
      data.remove_prefix(put);
    }
    return 0;
  }

  int Seek(uint64_t offset) override {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN)) {
      return LastCode(Operation::kRead);
    }
    return 0;
  }

  std::optional<FileIdentity> Identity() override {
    if (closed_ || ownership_ == Ownership::kBorrowed || ownership_ == Ownership::kDiscarding ||
        GetFileType(handle_) != FILE_TYPE_DISK) {
      return std::nullopt;
    }
    return IdentityOfHandle(handle_);
  }

  int Close() override {
    if (closed_) return 0;
    // Set before the handle is touched, so a second Close, such as the destructor's, returns 0 and
    // cannot close a handle value that Windows has reused.
    closed_ = true;
    int code = 0;
    if (ownership_ == Ownership::kOwnedSynced && !FlushFileBuffers(handle_)) {
      code = LastCode(Operation::kWrite);
    }
    // CloseHandle stands before the test of `code` so that the handle is closed even after a
    // failed flush, whose code is the one kept.
    if ((ownership_ == Ownership::kOwned || ownership_ == Ownership::kOwnedSynced) &&
        !CloseHandle(handle_) && code == 0) {
      code = LastCode(Operation::kClose);
    }
    return code;
  }

 private:
  HANDLE handle_;
  Ownership ownership_;
  bool closed_ = false;
};

std::unique_ptr<File> OpenHandle(const std::string& path, DWORD access, DWORD disposition,
                                 Win32File::Ownership ownership, int* code);
// FileSystem::OpenForReading and FileSystem::Create.
std::unique_ptr<File> OpenWin32FileForReading(const std::string& path, int* code);
std::unique_ptr<File> CreateWin32File(const std::string& path, int* code);
// Gives INVALID_HANDLE_VALUE on failure; otherwise the caller has to close the handle.
HANDLE OpenForQuery(const std::string& path);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_FILE_WIN32_H_
