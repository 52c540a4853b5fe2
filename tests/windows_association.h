/*
 * Maps an extension to a made-up document type and that type to an open command, through two
 * default values under HKEY_CLASSES_ROOT, and deletes both key trees on destruction.
 */
#ifndef PLUMO_TESTS_WINDOWS_ASSOCIATION_H_
#define PLUMO_TESTS_WINDOWS_ASSOCIATION_H_

#include <windows.h>

#include <string>

namespace plumo {

// Registers `program` as what the shell opens documents ending in `extension` with,
// for the length of the object.
class WindowsAssociation {
 public:
  // The extension keeps its dot: ".txt" gives the type "Plumo.Test.txt".
  WindowsAssociation(const std::string& extension, const std::string& program)
      : extension_(extension), type_("Plumo.Test" + extension) {
    SetDefault(extension_, type_);
    // Quotes keep paths with spaces whole; the shell puts the document's path in place of %1.
    SetDefault(type_ + "\\shell\\open\\command", "\"" + program + "\" \"%1\"");
  }
  ~WindowsAssociation() {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, extension_.c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, type_.c_str());
  }

 private:
  static void SetDefault(const std::string& key, const std::string& value) {
    HKEY handle;
    // Creates missing parent keys too, so one call makes the whole shell\open\command path.
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                        nullptr) == ERROR_SUCCESS) {
      // A null name sets the key's default value; REG_SZ sizes count the terminating null, hence
      // the + 1.
      RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
      RegCloseKey(handle);
    }
  }
  std::string extension_;
  std::string type_;
};

}  // namespace plumo

#endif  // PLUMO_TESTS_WINDOWS_ASSOCIATION_H_
