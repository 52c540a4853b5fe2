/*
 * Turns a Shortcut into the bytes of a .lnk file and back by driving the shell's link object
 * against a stream in memory. ShortcutBytes widens the four texts, sets them on a fresh link,
 * saves it to the stream and copies the stream out. ShortcutOfBytes fills a stream, loads a link
 * from it and narrows the texts it holds. Both declare their ComUse before the first Held, because
 * locals are destroyed in reverse and the interfaces must be released while COM is still
 * initialised.
 */
#include "platform/shortcut_win32.h"

// windows.h first: the COM and shell headers need what it declares.
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
// clang-format on

#include <vector>

#include "platform/result_codes.h"

namespace plumo {

namespace {

// The thread's COM, for as long as a call needs it. A thread that has it already, in
// either model, keeps it.
class ComUse {
 public:
  ComUse() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComUse() {
    // A success, S_FALSE included, must be balanced by one CoUninitialize. RPC_E_CHANGED_MODE took
    // no reference, so uninitialising then would undo the initialisation of whoever set COM up on
    // this thread.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComUse(const ComUse&) = delete;
  ComUse& operator=(const ComUse&) = delete;
  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

// One reference to a COM object, released at the end of its scope.
template <class Interface>
class Held {
 public:
  Held() = default;
  ~Held() {
    if (object_) object_->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Interface* operator->() const { return object_; }
  Interface* get() const { return object_; }
  // Here and in typed_out the callee overwrites the pointer without releasing it, so pass only a
  // Held that is still empty.
  void** out() { return reinterpret_cast<void**>(&object_); }
  Interface** typed_out() { return &object_; }

 private:
  Interface* object_ = nullptr;
};

// Empty text returns early because MultiByteToWideChar fails for a length of 0. Bytes invalid in
// the ANSI code page give nullopt rather than a substitute character.
std::optional<std::wstring> Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  int size = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(size), L'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), size) !=
      size) {
    return std::nullopt;
  }
  return wide;
}

// Refuses text that the ANSI code page cannot spell exactly: without best-fit mapping, such a
// character sets `lossy` instead of becoming a lookalike. The length -1 makes `size` count the
// terminator, so "abc" gives 4 and is cut to 3, and empty text gives 1, never 0.
std::optional<std::string> Narrow(const wchar_t* text) {
  BOOL lossy = FALSE;
  int size =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &lossy);
  if (size <= 0 || lossy) return std::nullopt;
  std::string narrow(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, narrow.data(), size, nullptr,
                          &lossy) != size ||
      lossy) {
    return std::nullopt;
  }
  narrow.resize(static_cast<size_t>(size) - 1);  // the terminating zero
  return narrow;
}

bool Rewind(IStream* stream) {
  LARGE_INTEGER start = {};
  return SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr));
}

// Takes the stream's current position as its length, so call it right after writing, before any
// other seek. More than 16 MiB (1 << 24) is refused before the buffer is allocated.
std::optional<std::string> StreamBytes(IStream* stream) {
  LARGE_INTEGER here = {};
  ULARGE_INTEGER end = {};
  if (FAILED(stream->Seek(here, STREAM_SEEK_CUR, &end)) || end.QuadPart > (1u << 24) ||
      !Rewind(stream)) {
    return std::nullopt;
  }
  std::string bytes(static_cast<size_t>(end.QuadPart), '\0');
  ULONG read = 0;
  if (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) ||
      read != bytes.size()) {
    return std::nullopt;
  }
  return bytes;
}

bool MakeShellLink(Held<IShellLinkW>* link) {
  return SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    link->out()));
}

// All four texts are widened before the first is set, so one that cannot be converted leaves the
// link untouched.
bool Describe(IShellLinkW* link, const Shortcut& shortcut) {
  std::optional<std::wstring> target = Wide(shortcut.target);
  std::optional<std::wstring> arguments = Wide(shortcut.arguments);
  std::optional<std::wstring> folder = Wide(shortcut.working_folder);
  std::optional<std::wstring> description = Wide(shortcut.description);
  if (!target || !arguments || !folder || !description) return false;
  return SUCCEEDED(link->SetPath(target->c_str())) &&
         SUCCEEDED(link->SetArguments(arguments->c_str())) &&
         SUCCEEDED(link->SetWorkingDirectory(folder->c_str())) &&
         SUCCEEDED(link->SetDescription(description->c_str()));
}

// The longest text a shortcut holds: the longest command line Windows takes.
constexpr int kTextSize = 32768;

// One buffer serves all four getters. Its first character is cleared before each reuse, so a
// getter that succeeds without writing yields empty text and not the previous field's.
// SLGP_RAWPATH keeps environment variables in the target unexpanded.
std::optional<Shortcut> ShortcutOf(IShellLinkW* link) {
  std::vector<wchar_t> text(kTextSize, L'\0');
  Shortcut shortcut;
  std::optional<std::string> part;
  if (FAILED(link->GetPath(text.data(), kTextSize, nullptr, SLGP_RAWPATH)) ||
      !(part = Narrow(text.data()))) {
    return std::nullopt;
  }
  shortcut.target = *part;
  text[0] = L'\0';
  if (FAILED(link->GetArguments(text.data(), kTextSize)) || !(part = Narrow(text.data()))) {
    return std::nullopt;
  }
  shortcut.arguments = *part;
  text[0] = L'\0';
  if (FAILED(link->GetWorkingDirectory(text.data(), kTextSize)) || !(part = Narrow(text.data()))) {
    return std::nullopt;
  }
  shortcut.working_folder = *part;
  text[0] = L'\0';
  if (FAILED(link->GetDescription(text.data(), kTextSize)) || !(part = Narrow(text.data()))) {
    return std::nullopt;
  }
  shortcut.description = *part;
  return shortcut;
}

}  // namespace

std::optional<std::string> ShortcutBytes(const Shortcut& shortcut, int* code) {
  *code = result_code::kGeneralFailure;
  ComUse com;
  if (!com.usable()) return std::nullopt;
  Held<IShellLinkW> link;
  Held<IPersistStream> persist;
  Held<IStream> stream;
  // The order matters: the link is described before it is saved. TRUE for the stream has its
  // memory freed with its last reference.
  if (!MakeShellLink(&link) || !Describe(link.get(), shortcut) ||
      FAILED(link->QueryInterface(IID_IPersistStream, persist.out())) ||
      FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.typed_out())) ||
      FAILED(persist->Save(stream.get(), TRUE))) {
    return std::nullopt;
  }
  std::optional<std::string> bytes = StreamBytes(stream.get());
  if (bytes) *code = 0;
  return bytes;
}

std::optional<Shortcut> ShortcutOfBytes(std::string_view bytes) {
  ComUse com;
  if (!com.usable() || bytes.size() > (1u << 24)) return std::nullopt;
  Held<IShellLinkW> link;
  Held<IPersistStream> persist;
  Held<IStream> stream;
  ULONG written = 0;
  // The write leaves the position at the end, and Load reads from the current position, hence the
  // rewind between them. The size limit above also keeps the cast to ULONG exact.
  if (!MakeShellLink(&link) || FAILED(link->QueryInterface(IID_IPersistStream, persist.out())) ||
      FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.typed_out())) ||
      FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) ||
      written != bytes.size() || !Rewind(stream.get()) || FAILED(persist->Load(stream.get()))) {
    return std::nullopt;
  }
  return ShortcutOf(link.get());
}

}  // namespace plumo
