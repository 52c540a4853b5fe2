// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include "platform/file_owner_win32.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/token_user_win32.h"

namespace plumo {

namespace {

// Answers questions about a path through a handle to what it leads to, links followed. Backup
// semantics let a directory open too, and full sharing admits files that others are reading,
// writing or deleting.
HANDLE OpenToExamine(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool Win32OwnedByThisUser(const std::string& path) {
  Handle file(OpenToExamine(path, READ_CONTROL));
  if (!file.valid()) return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                      nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  std::vector<unsigned char> user = TokenUserOf(GetCurrentProcess());
  const bool ours = !user.empty() && owner && EqualSid(owner, SidIn(user));
  // `owner` points into this descriptor, so it is freed only after the comparison.
  LocalFree(descriptor);
  return ours;
}

std::optional<std::string> Win32ResolvedPath(const std::string& path) {
  Handle file(OpenToExamine(path, 0));
  if (!file.valid()) return std::nullopt;
  std::string name(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleA(file.get(), name.data(), static_cast<DWORD>(name.size()), 0);
    if (length == 0) return std::nullopt;
    // On success the length excludes the terminating null; for a short buffer it is the size
    // needed, null included, so the loop grows the buffer and asks again.
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(length + 1);
  }
  // Tested before the shorter prefix, which it also matches: "\\?\UNC\server\share" keeps the
  // backslash at index 7 and becomes "\\server\share".
  if (name.starts_with("\\\\?\\UNC\\")) return "\\" + name.substr(7);
  if (name.starts_with("\\\\?\\")) return name.substr(4);
  return name;
}

}  // namespace plumo
