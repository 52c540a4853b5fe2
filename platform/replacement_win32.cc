// Replacing files on Windows: links, device names, attributes and leftovers.

#include "platform/replacement_win32.h"

#include <windows.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_win32.h"
#include "platform/result_codes.h"

namespace plumo {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The code that replacing `target` must fail with before anything is written: 5 for a
// directory or a read-only file, the open's own code for a file this process may not
// write; 0 when it may be replaced.
int RefusalToReplace(const std::string& target) {
  DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
    return result_code::kAccessDenied;
  }
  HANDLE handle = CreateFileA(target.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return 0;
  }
  // A program that holds the file open may still let it be written in place.
  DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION ? 0 : CodeForError(error, Operation::kOpen);
}

// Copies the file at `from` over the content of `to`. Returns 0 or a result code.
int CopyInPlace(const std::string& from, const std::string& to) {
  int code = 0;
  auto source = OpenHandle(from, GENERIC_READ, OPEN_EXISTING, Win32File::Ownership::kOwned, &code);
  if (!source) return code;
  auto target =
      OpenHandle(to, GENERIC_WRITE, TRUNCATE_EXISTING, Win32File::Ownership::kOwned, &code);
  if (!target) return code;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    std::ptrdiff_t got = source->Read(buffer.data(), buffer.size(), &code);
    if (got <= 0) break;
    code = target->Write(std::string_view(buffer.data(), static_cast<size_t>(got)));
    if (code != 0) break;
  }
  int close_code = target->Close();
  return code != 0 ? code : close_code;
}

// Six characters for the name of a new file beside another, as mkstemp makes them on
// POSIX: from the process, the time and `attempt`, so that processes rarely meet.
std::string TempSuffix(unsigned attempt) {
  constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
  uint64_t seed = (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^
                  (static_cast<uint64_t>(attempt) * 0x9e3779b97f4a7c15ull);
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    suffix += kDigits[(seed >> 33) % kDigits.size()];
  }
  return suffix;
}

// Seconds from `time` to now.
int64_t AgeOf(const FILETIME& time) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& t) {
    return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (ticks(now) - ticks(time)) / 10000000;
}

}  // namespace

// A name in the device namespace (\\.\...), or a DOS device name (NUL, CON, COM1, ...,
// with any directory or extension): no file that could be replaced.
bool IsDeviceName(const std::string& path) {
  if (path.starts_with("\\\\.\\") || path.starts_with("//./")) return true;
  std::string_view name(path);
  size_t separator = name.find_last_of("\\/:");
  if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (EqualsIgnoringCase(name, device)) return true;
  }
  return name.size() == 4 &&
         (EqualsIgnoringCase(name.substr(0, 3), "COM") ||
          EqualsIgnoringCase(name.substr(0, 3), "LPT")) &&
         name[3] >= '1' && name[3] <= '9';
}

// Where a symbolic link (a reparse point) leads; any other path as it is.
std::string FinalTargetOf(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return path;
  }
  HANDLE handle = OpenForQuery(path);
  if (handle == INVALID_HANDLE_VALUE) return path;
  std::string final_path(MAX_PATH, '\0');
  DWORD length =
      GetFinalPathNameByHandleA(handle, final_path.data(), static_cast<DWORD>(final_path.size()),
                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= final_path.size()) {
    final_path.resize(length + 1);
    length =
        GetFinalPathNameByHandleA(handle, final_path.data(), static_cast<DWORD>(final_path.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(handle);
  if (length == 0 || length >= final_path.size()) return path;
  final_path.resize(length);
  if (final_path.starts_with("\\\\?\\UNC\\")) return "\\\\" + final_path.substr(8);
  if (final_path.starts_with("\\\\?\\")) return final_path.substr(4);
  return final_path;
}

std::unique_ptr<File> CreateFileBeside(const std::string& path, Placement placement,
                                       Replacement* replacement, int* code) {
  const bool may_write_in_place = placement == Placement::kBesideTargetOrInPlace;
  if (may_write_in_place && IsDeviceName(path)) {
    *replacement = Replacement{"", path, placement, {}};
    return CreateWin32File(path, code);
  }
  std::string target = placement == Placement::kBesideName ? path : FinalTargetOf(path);
  *replacement = Replacement{"", target, placement, {}};
  if (int refusal = RefusalToReplace(target)) {
    *code = refusal;
    return nullptr;
  }
  for (unsigned attempt = 0;; ++attempt) {
    std::string name = target + ".plumo-" + TempSuffix(attempt);
    const bool synced = placement == Placement::kBesideTarget || placement == Placement::kNewTarget;
    auto ownership = synced ? Win32File::Ownership::kOwnedSynced : Win32File::Ownership::kOwned;
    auto file = OpenHandle(name, GENERIC_WRITE, CREATE_NEW, ownership, code);
    if (file) {
      replacement->temp_path = name;
      return file;
    }
    if (*code == ERROR_ACCESS_DENIED && may_write_in_place) {
      // A directory that takes no new files, while the target may be written.
      replacement->temp_path.clear();
      return CreateWin32File(path, code);
    }
    if (*code != ERROR_FILE_EXISTS || attempt > 100) return nullptr;
  }
}

int PutInPlace(const Replacement& replacement) {
  if (replacement.in_place()) return 0;
  const std::string& temp_path = replacement.temp_path;
  const std::string& target = replacement.target;
  const std::string& access_of =
      replacement.access_of.empty() ? target : FinalTargetOf(replacement.access_of);
  DWORD attributes = GetFileAttributesA(access_of.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (attributes & kept) SetFileAttributesA(temp_path.c_str(), attributes & kept);
  }
  if (replacement.placement == Placement::kNewTarget) {
    if (MoveFileExA(temp_path.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
      return result_code::kFileExists;
    return CodeForError(error, Operation::kOpen);
  }
  DWORD flags = MOVEFILE_REPLACE_EXISTING;
  if (replacement.placement == Placement::kBesideTarget) flags |= MOVEFILE_WRITE_THROUGH;
  if (MoveFileExA(temp_path.c_str(), target.c_str(), flags)) return 0;
  DWORD error = GetLastError();
  // Another program holds the target open without letting it be replaced: write it
  // in place, as the target would have been written without a new file.
  bool held_open = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
  if (!held_open || replacement.placement != Placement::kBesideTargetOrInPlace) {
    return CodeForError(error, Operation::kOpen);
  }
  if (int code = CopyInPlace(temp_path, target)) return code;
  DeleteFileA(temp_path.c_str());
  return 0;
}

std::vector<Leftover> LeftoversBeside(const std::string& path) {
  const std::string prefix = FinalTargetOf(path) + ".plumo-";
  const size_t slash = prefix.find_last_of("/\\");
  const std::string directory = slash == std::string::npos ? "" : prefix.substr(0, slash + 1);
  const size_t name_size = prefix.size() - directory.size() + 6;
  std::vector<Leftover> found;
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((prefix + "??????").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    const DWORD kNotOrdinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    // "?" matches no character too at the end of a name, and a short (8.3) name is
    // matched as well as the long one returned.
    const std::string_view name = entry.cFileName;
    if (name.size() != name_size || (entry.dwFileAttributes & kNotOrdinary) ||
        _strnicmp(name.data(), prefix.c_str() + directory.size(), name_size - 6) != 0) {
      continue;
    }
    found.push_back({directory + entry.cFileName, AgeOf(entry.ftLastWriteTime)});
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return found;
}

}  // namespace plumo
