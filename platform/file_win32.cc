// Files on Windows: the result codes of failed calls, and the file on a handle.

#include "platform/file_win32.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/result_codes.h"

namespace plumo {

// Windows error numbers are the DOS numbers the messages show; a full disk has the
// run time's number. A handle that is not valid is a failed read or write like any
// other; only closing one is the harmless "file not open".
int CodeForError(DWORD error, Operation operation) {
  switch (error) {
    case ERROR_SUCCESS:
      return result_code::kGeneralFailure;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return result_code::kDiskWrite;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:  // what a write gets once the reader has closed its end
      if (operation == Operation::kWrite) return result_code::kBrokenPipe;
      return static_cast<int>(error);
    case ERROR_INVALID_HANDLE:
      if (operation == Operation::kRead) return result_code::kDiskRead;
      if (operation == Operation::kWrite) return result_code::kDiskWrite;
      return result_code::kFileNotOpen;
    default:
      return static_cast<int>(error);
  }
}

int LastCode(Operation operation) { return CodeForError(GetLastError(), operation); }

bool IsAttached(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  auto join = [](DWORD high, DWORD low) { return (uint64_t{high} << 32) | low; };
  return FileIdentity{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                      join(info.nFileSizeHigh, info.nFileSizeLow),
                      static_cast<int64_t>(join(info.ftLastWriteTime.dwHighDateTime,
                                                info.ftLastWriteTime.dwLowDateTime)),
                      info.nNumberOfLinks};
}

std::unique_ptr<File> OpenHandle(const std::string& path, DWORD access, DWORD disposition,
                                 Win32File::Ownership ownership, int* code) {
  HANDLE handle = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *code = LastCode();
    return nullptr;
  }
  return std::make_unique<Win32File>(handle, ownership);
}

std::unique_ptr<File> OpenWin32FileForReading(const std::string& path, int* code) {
  return OpenHandle(path, GENERIC_READ, OPEN_EXISTING, Win32File::Ownership::kOwned, code);
}

std::unique_ptr<File> CreateWin32File(const std::string& path, int* code) {
  return OpenHandle(path, GENERIC_WRITE, CREATE_ALWAYS, Win32File::Ownership::kOwned, code);
}

// A handle for looking at a file or directory, not for reading or writing it.
HANDLE OpenForQuery(const std::string& path) {
  return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace plumo
