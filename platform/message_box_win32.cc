// Messages on Windows: a message box, on a thread of its own when nobody may wait for it.

#include "platform/message_box_win32.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

namespace plumo {

namespace {

struct MessageBoxArguments {
  std::string text;
  std::string caption;
  UINT type;
};

DWORD WINAPI ShowMessageBox(void* arguments) {
  std::unique_ptr<MessageBoxArguments> box(static_cast<MessageBoxArguments*>(arguments));
  MessageBoxA(nullptr, box->text.c_str(), box->caption.c_str(), box->type);
  return 0;
}

}  // namespace

// Shows `text` in a message box; without `wait`, returns at once.
void OpenMessageBox(std::string_view caption, std::string_view text, MessageStyle style,
                    bool wait) {
  UINT type = MB_OK | MB_ICONEXCLAMATION;
  if (style == MessageStyle::kSystemError) type = MB_OK | MB_ICONHAND | MB_SYSTEMMODAL;
  if (style == MessageStyle::kInformation) type = MB_OK | MB_ICONINFORMATION;
  auto* box = new MessageBoxArguments{std::string(text), std::string(caption), type};
  if (!wait) {
    // A watcher must never wait for someone to close a box: a thread of its own shows it.
    HANDLE thread = CreateThread(nullptr, 0, ShowMessageBox, box, 0, nullptr);
    if (thread) {
      CloseHandle(thread);
      return;
    }
  }
  ShowMessageBox(box);
}

}  // namespace plumo
