// The watcher on Windows: changes in the store's directory, stop requests and the end
// of the session.

#include "platform/watcher_win32.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_win32.h"
#include "platform/named_mutex_win32.h"
#include "platform/replacement_win32.h"
#include "platform/result_codes.h"

namespace plumo {

namespace {

std::string DirectoryOf(const std::string& path) {
  std::string full(MAX_PATH, '\0');
  DWORD length =
      GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size())
    full = path;
  else
    full.resize(length);
  size_t separator = full.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  return full.substr(0, separator == 2 && full[1] == ':' ? 3 : separator);
}

// The watcher of a store holds a mutex of this name, and waits on an event of this name
// followed by "-stop". The store is known by its folder (volume and file index) and its
// file name, so that two paths to one folder meet one watcher.
std::string WatcherNameOf(const std::string& store_path) {
  const std::string target = FinalTargetOf(store_path);
  const std::string folder = DirectoryOf(target);
  HANDLE handle = OpenForQuery(folder);
  std::optional<FileIdentity> identity;
  if (handle != INVALID_HANDLE_VALUE) {
    identity = IdentityOfHandle(handle);
    CloseHandle(handle);
  }
  if (!identity) return ObjectNameOf("plumo-watch", target);
  const size_t separator = target.find_last_of("\\/");
  const std::string file_name =
      separator == std::string::npos ? target : target.substr(separator + 1);
  uint64_t hash = 14695981039346656037ull;
  for (char c : file_name) {
    hash = (hash ^ static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)))) *
           1099511628211ull;
  }
  char name[96];
  std::snprintf(name, sizeof name, "Local\\plumo-watch-%llx-%llx-%016llx",
                static_cast<unsigned long long>(identity->device),
                static_cast<unsigned long long>(identity->index),
                static_cast<unsigned long long>(hash));
  return name;
}

// Set by the hidden window when the session ends: the user logs out or the system
// shuts down.
bool session_ending = false;

LRESULT CALLBACK SessionWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_QUERYENDSESSION) return TRUE;
  if (message == WM_ENDSESSION) {
    if (wparam) session_ending = true;
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// A top-level window that is never shown: the end of the session is told only to
// windows. A message-only window would not hear it.
HWND CreateSessionWindow() {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = SessionWindowProcedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "PlumoWatcher";
  RegisterClassA(&window_class);
  return CreateWindowExA(0, window_class.lpszClassName, "Plumo", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                         nullptr, window_class.hInstance, nullptr);
}

// No notification reports a read on Windows: NTFS updates the last-access time at
// most once an hour, if at all. The watcher waits for a stop request, the end of the
// session and changes in the store's directory.
class Win32Watcher final : public Watcher {
 public:
  Win32Watcher(HANDLE mutex, HANDLE stop)
      : mutex_(mutex), stop_(stop), window_(CreateSessionWindow()) {}
  ~Win32Watcher() override {
    for (const Change& change : changes_) FindCloseChangeNotification(change.handle);
    if (window_) DestroyWindow(window_);
    CloseHandle(stop_);
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }

  int WatchReads(const std::string&) override { return result_code::kNotSupported; }

  int WatchChanges(const std::string& path) override {
    HANDLE handle = FindFirstChangeNotificationA(
        DirectoryOf(FinalTargetOf(path)).c_str(), FALSE,
        FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE);
    if (handle == INVALID_HANDLE_VALUE) return LastCode();
    changes_.push_back({handle, path});
    return 0;
  }

  void Forget(const std::string& path) override {
    std::erase_if(changes_, [&](const Change& change) {
      if (change.path != path) return false;
      FindCloseChangeNotification(change.handle);
      return true;
    });
  }

  WatchEvent Wait(int64_t milliseconds) override { return WaitFor(milliseconds, true); }
  // A change signalled meanwhile stays signalled for the next Wait.
  WatchEvent WaitForStop(int64_t milliseconds) override { return WaitFor(milliseconds, false); }

  int EnterDirectoryOf(const std::string& path) override {
    return SetCurrentDirectoryA(DirectoryOf(path).c_str()) ? 0 : LastCode();
  }

  int64_t Now() override { return static_cast<int64_t>(GetTickCount64()); }

  void Note(std::string_view text) override {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (IsAttached(error))
      Win32File(error, Win32File::Ownership::kBorrowed).Write(std::string(text) + "\r\n");
  }

 private:
  struct Change {
    HANDLE handle;
    std::string path;
  };

  WatchEvent WaitFor(int64_t milliseconds, bool with_files) {
    const int64_t deadline = milliseconds < 0 ? -1 : Now() + milliseconds;
    std::vector<HANDLE> handles = {stop_};
    if (with_files) {
      for (const Change& change : changes_) handles.push_back(change.handle);
    }
    const DWORD count = static_cast<DWORD>(handles.size());
    for (;;) {
      if (session_ending) return {WatchEvent::Kind::kStop, ""};
      const int64_t left = deadline < 0 ? -1 : std::max<int64_t>(deadline - Now(), 0);
      const DWORD timeout =
          left < 0 ? INFINITE : static_cast<DWORD>(std::min<int64_t>(left, 0x7FFFFFFF));
      const DWORD waited =
          MsgWaitForMultipleObjects(count, handles.data(), FALSE, timeout, QS_ALLINPUT);
      if (waited == WAIT_OBJECT_0) return {WatchEvent::Kind::kStop, ""};
      if (waited > WAIT_OBJECT_0 && waited < WAIT_OBJECT_0 + count) {
        const Change& change = changes_[waited - WAIT_OBJECT_0 - 1];
        FindNextChangeNotification(change.handle);
        return {WatchEvent::Kind::kChange, change.path};
      }
      if (waited == WAIT_OBJECT_0 + count) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        continue;
      }
      if (waited == WAIT_TIMEOUT && (deadline < 0 || Now() >= deadline)) {
        return {WatchEvent::Kind::kTimeout, ""};
      }
      if (waited == WAIT_FAILED) return {WatchEvent::Kind::kStop, ""};  // nothing left to wait with
    }
  }

  HANDLE mutex_;
  HANDLE stop_;
  HWND window_;
  std::vector<Change> changes_;
};

}  // namespace

std::unique_ptr<Watcher> StartWin32Watcher(const std::string& store_path, int* code) {
  const std::string name = WatcherNameOf(store_path);
  HANDLE mutex = TryTakeMutex(name, code);
  if (!mutex) return nullptr;
  HANDLE stop = CreateEventA(nullptr, FALSE, FALSE, (name + "-stop").c_str());
  if (!stop) {
    *code = LastCode();
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return nullptr;
  }
  ResetEvent(stop);  // a request meant for a watcher that has gone
  return std::make_unique<Win32Watcher>(mutex, stop);
}

bool WatcherRunsFor(const std::string& store_path) {
  HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, (WatcherNameOf(store_path) + "-stop").c_str());
  if (!stop) return false;
  CloseHandle(stop);
  return true;
}

int StopWatcherOf(const std::string& store_path, int64_t* watcher_pid) {
  *watcher_pid = 0;  // a mutex does not tell its holder
  const std::string name = WatcherNameOf(store_path);
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
  HANDLE stop = OpenEventA(EVENT_MODIFY_STATE, FALSE, (name + "-stop").c_str());
  if (!stop) {
    if (mutex) CloseHandle(mutex);
    return GetLastError() == ERROR_FILE_NOT_FOUND ? result_code::kFileNotFound : LastCode();
  }
  SetEvent(stop);
  CloseHandle(stop);
  if (!mutex) return 0;
  // The watcher's mutex is free once it ended.
  const DWORD waited = WaitForSingleObject(mutex, 10000);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(mutex);
  CloseHandle(mutex);
  return waited == WAIT_TIMEOUT ? result_code::kNoAnswer : 0;
}

}  // namespace plumo
