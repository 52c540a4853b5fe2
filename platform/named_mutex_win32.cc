// Named mutexes on Windows: their names, and taking one without waiting.

#include "platform/named_mutex_win32.h"

#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/file_win32.h"
#include "platform/result_codes.h"

namespace plumo {

// A name for a kernel object of `target`: paths differ only in case and in their kind
// of slash on Windows, and a name holds no backslash and fits MAX_PATH, so the path is
// hashed (FNV-1a).
std::string ObjectNameOf(const char* prefix, const std::string& target) {
  std::string full(MAX_PATH, '\0');
  DWORD length =
      GetFullPathNameA(target.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length + 1);
    length =
        GetFullPathNameA(target.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  full.resize(length > 0 && length < full.size() ? length : 0);
  if (full.empty()) full = target;
  uint64_t hash = 14695981039346656037ull;
  for (char c : full) {
    char folded = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    hash = (hash ^ static_cast<unsigned char>(folded)) * 1099511628211ull;
  }
  char name[64];
  std::snprintf(name, sizeof name, "Local\\%s-%016llx", prefix,
                static_cast<unsigned long long>(hash));
  return name;
}

// The named mutex `name`, taken without waiting, or null with *code set: 33 when another
// process holds it.
HANDLE TryTakeMutex(const std::string& name, int* code) { return TakeMutexWithin(name, 0, code); }

HANDLE TakeMutexWithin(const std::string& name, DWORD milliseconds, int* code) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  if (!mutex) {
    *code = LastCode();
    return nullptr;
  }
  DWORD waited = WaitForSingleObject(mutex, milliseconds);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return mutex;
  CloseHandle(mutex);
  *code = waited == WAIT_TIMEOUT ? result_code::kLockViolation : result_code::kGeneralFailure;
  return nullptr;
}

}  // namespace plumo
