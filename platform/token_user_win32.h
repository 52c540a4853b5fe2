#ifndef PLUMO_PLATFORM_TOKEN_USER_WIN32_H_
#define PLUMO_PLATFORM_TOKEN_USER_WIN32_H_

// Who a process is, on Windows: the user of its access token. Only platform/ includes this.

#include <windows.h>

#include <vector>

namespace plumo {

// A handle closed when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  HANDLE handle_;
};

// The TOKEN_USER of `process`; empty where it cannot be read.
inline std::vector<unsigned char> TokenUserOf(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  Handle held(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size < sizeof(TOKEN_USER)) return {};
  std::vector<unsigned char> user(size);
  if (!GetTokenInformation(token, TokenUser, user.data(), size, &size)) return {};
  return user;
}

// The user's SID in what TokenUserOf gave, which must not be empty.
inline PSID SidIn(std::vector<unsigned char>& token_user) {
  return reinterpret_cast<TOKEN_USER*>(token_user.data())->User.Sid;
}

}  // namespace plumo

#endif  // PLUMO_PLATFORM_TOKEN_USER_WIN32_H_
