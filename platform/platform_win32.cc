// The platform on Windows, on the ANSI ("A") functions: file names and texts are bytes
// in the ANSI code page and pass through unchanged.

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/result_codes.h"

namespace plumo {

namespace {

// Windows error numbers are the DOS numbers the messages show; a full disk has the
// run time's number.
int CodeForError(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return result_code::kGeneralFailure;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return result_code::kDiskWrite;
    case ERROR_INVALID_HANDLE:
      return result_code::kFileNotOpen;
    default:
      return static_cast<int>(error);
  }
}

int LastCode() { return CodeForError(GetLastError()); }

bool IsAttached(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

class Win32File final : public File {
 public:
  enum class Ownership { kOwned, kOwnedSynced, kBorrowed, kDiscarding };
  Win32File(HANDLE handle, Ownership ownership) : handle_(handle), ownership_(ownership) {}
  ~Win32File() override { Close(); }

  std::ptrdiff_t Read(char* data, size_t size, int* code) override {
    DWORD got = 0;
    DWORD want = size > 1u << 30 ? 1u << 30 : static_cast<DWORD>(size);
    if (!ReadFile(handle_, data, want, &got, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
      *code = LastCode();
      return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
  }

  int Write(std::string_view data) override {
    if (ownership_ == Ownership::kDiscarding) return 0;
    while (!data.empty()) {
      DWORD put = 0;
      DWORD want = data.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(data.size());
      if (!WriteFile(handle_, data.data(), want, &put, nullptr)) return LastCode();
      data.remove_prefix(put);
    }
    return 0;
  }

  int Seek(uint64_t offset) override {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN)) return LastCode();
    return 0;
  }

  int Close() override {
    if (closed_) return 0;
    closed_ = true;
    int code = 0;
    if (ownership_ == Ownership::kOwnedSynced && !FlushFileBuffers(handle_)) code = LastCode();
    if ((ownership_ == Ownership::kOwned || ownership_ == Ownership::kOwnedSynced) &&
        !CloseHandle(handle_) && code == 0) {
      code = LastCode();
    }
    return code;
  }

 private:
  HANDLE handle_;
  Ownership ownership_;
  bool closed_ = false;
};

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

class Win32Platform : public Platform {
 public:
  std::optional<std::string> WorkingDirectory() override {
    DWORD size = GetCurrentDirectoryA(0, nullptr);
    if (size == 0) return std::nullopt;
    std::string directory(size, '\0');
    DWORD length = GetCurrentDirectoryA(size, directory.data());
    if (length == 0 || length >= size) return std::nullopt;
    directory.resize(length);
    return directory;
  }

  char PathSeparator() const override { return '\\'; }

  bool IsOrdinaryFile(const std::string& path) override {
    DWORD attributes = GetFileAttributesA(path.c_str());
    const DWORD not_ordinary =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & not_ordinary) == 0;
  }

  ClockReading TimeOfDay() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
  }

  void ShowMessage(std::string_view caption, std::string_view text, MessageStyle style) override {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (IsAttached(error)) {
      std::string report(caption);
      report += "\r\n";
      for (char c : text) report += c == '\r' ? std::string("\r\n") : std::string(1, c);
      report += "\r\n";
      Win32File(error, Win32File::Ownership::kBorrowed).Write(report);
    }
    UINT type = MB_OK | MB_ICONEXCLAMATION;
    if (style == MessageStyle::kSystemError) type = MB_OK | MB_ICONHAND | MB_SYSTEMMODAL;
    if (style == MessageStyle::kInformation) type = MB_OK | MB_ICONINFORMATION;
    MessageBoxA(nullptr, std::string(text).c_str(), std::string(caption).c_str(), type);
  }

  bool HasStandardOutput() override { return IsAttached(GetStdHandle(STD_OUTPUT_HANDLE)); }

  bool StartMailClient(const std::string& mail_client) override {
    HINSTANCE result =
        ShellExecuteA(nullptr, nullptr, mail_client.c_str(), "", "", SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
  }

  std::unique_ptr<File> OpenForReading(const std::string& path, int* code) override {
    return OpenHandle(path, GENERIC_READ, OPEN_EXISTING, Win32File::Ownership::kOwned, code);
  }

  std::unique_ptr<File> Create(const std::string& path, int* code) override {
    return OpenHandle(path, GENERIC_WRITE, CREATE_ALWAYS, Win32File::Ownership::kOwned, code);
  }

  std::unique_ptr<File> StandardOutput() override {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!IsAttached(output)) {
      return std::make_unique<Win32File>(nullptr, Win32File::Ownership::kDiscarding);
    }
    return std::make_unique<Win32File>(output, Win32File::Ownership::kBorrowed);
  }

  std::unique_ptr<File> CreateBeside(const std::string& path, std::string* temp_path,
                                     int* code) override {
    for (unsigned attempt = 0;; ++attempt) {
      std::string name = path + "." + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(attempt) + ".new";
      auto file = OpenHandle(name, GENERIC_WRITE, CREATE_NEW, Win32File::Ownership::kOwnedSynced,
                             code);
      if (file || *code != ERROR_FILE_EXISTS || attempt > 100) {
        if (file) *temp_path = name;
        return file;
      }
    }
  }

  int Replace(const std::string& temp_path, const std::string& path) override {
    if (!MoveFileExA(temp_path.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return LastCode();
    }
    return 0;
  }

  void Remove(const std::string& path) override { DeleteFileA(path.c_str()); }
};

}  // namespace

std::unique_ptr<Platform> MakeSystemPlatform() { return std::make_unique<Win32Platform>(); }

}  // namespace plumo
