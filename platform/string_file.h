#ifndef PLUMO_PLATFORM_STRING_FILE_H_
#define PLUMO_PLATFORM_STRING_FILE_H_

#include <string>

#include "platform/file_system.h"

namespace plumo {

// A file held in memory: one to read, which holds `content`, or one to write, which
// appends to *sink. What a file is not for fails with code 5.
class StringFile : public File {
 public:
  explicit StringFile(std::string content) : content_(std::move(content)) {}
  explicit StringFile(std::string* sink) : sink_(sink) {}

  std::ptrdiff_t Read(char* data, size_t size, int* code) override;
  int Write(std::string_view data) override;
  int Seek(uint64_t offset) override;
  int Close() override { return 0; }

 private:
  std::string content_;
  std::string* sink_ = nullptr;
  uint64_t position_ = 0;
};

}  // namespace plumo

#endif  // PLUMO_PLATFORM_STRING_FILE_H_
