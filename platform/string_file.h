#ifndef PLUMO_PLATFORM_STRING_FILE_H_
#define PLUMO_PLATFORM_STRING_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace plumo {

// A file held in memory: one to read, which holds `content`, or one to write, which
// appends to *sink. What a file is not for fails with code 5.
class StringFile : public File {
 public:
  explicit StringFile(std::string content) : content_(std::move(content)), view_(content_) {}
  explicit StringFile(std::string* sink) : sink_(sink) {}
  // One to read that borrows `content`, which outlives it.
  struct Borrowed {};
  StringFile(Borrowed, std::string_view content) : view_(content) {}
  // The same, for the bytes read from the file `identity` names, which it goes on telling.
  StringFile(Borrowed, std::string_view content, const FileIdentity& identity)
      : view_(content), identity_(identity) {}
  StringFile(const StringFile&) = delete;
  StringFile& operator=(const StringFile&) = delete;

  std::ptrdiff_t Read(char* data, size_t size, int* code) override;
  int Write(std::string_view data) override;
  int Seek(uint64_t offset) override;
  int Close() override { return 0; }
  std::optional<FileIdentity> Identity() override { return identity_; }

 private:
  std::string content_;
  std::string_view view_;  // what is read: content_, or borrowed
  std::optional<FileIdentity> identity_;
  std::string* sink_ = nullptr;
  uint64_t position_ = 0;
};

}  // namespace plumo

#endif  // PLUMO_PLATFORM_STRING_FILE_H_
