#ifndef PLUMO_TESTS_WINDOWS_READ_ONLY_H_
#define PLUMO_TESTS_WINDOWS_READ_ONLY_H_

#include <windows.h>

#include <string>

namespace plumo {

inline constexpr const char* kReadOnlyNotEnforced =
    "this system writes through the read-only attribute (Wine running as root does); "
    "code 5 is shown by a signature file that is a directory instead";

// Windows refuses to write a read-only file to everyone; Wine maps the attribute to
// Unix access rights, which root passes.
inline bool ReadOnlyIsEnforced(const std::string& path) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return true;
  CloseHandle(handle);
  return false;
}

}  // namespace plumo

#endif  // PLUMO_TESTS_WINDOWS_READ_ONLY_H_
