#ifndef PLUMO_PLATFORM_PLATFORM_H_
#define PLUMO_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plumo {

// Time of day as the system clock reports it.
struct ClockReading {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

enum class MessageStyle {
  kWarning,      // a modal box with the exclamation icon
  kSystemError,  // the platform's own report of an unhandled error
};

// An open file. Failures come back as result codes (see result_codes.h).
class File {
 public:
  virtual ~File() = default;
  // Reads up to `size` bytes. Returns the count, 0 at the end, or -1 with *code set.
  virtual std::ptrdiff_t Read(char* data, size_t size, int* code) = 0;
  // Writes all of `data`. Returns 0 or a result code.
  virtual int Write(std::string_view data) = 0;
  // Moves to `offset` bytes from the start. Returns 0 or a result code.
  virtual int Seek(uint64_t offset) = 0;
  // Returns 0 or a result code. A file from CreateBeside is on disk once this succeeds.
  virtual int Close() = 0;
};

// Everything the programs need from the operating system. Tests replace it.
class Platform {
 public:
  virtual ~Platform() = default;

  virtual std::optional<std::string> WorkingDirectory() = 0;
  virtual char PathSeparator() const = 0;
  // True for a normal file: not a directory, nor a hidden or system file where those exist.
  virtual bool IsOrdinaryFile(const std::string& path) = 0;
  virtual ClockReading TimeOfDay() = 0;

  // `text` separates its lines with a single CR.
  virtual void ShowMessage(std::string_view caption, std::string_view text,
                           MessageStyle style) = 0;
  // Starts the program or opens the document `mail_client` without waiting for it.
  // Returns false when nothing could be started.
  virtual bool StartMailClient(const std::string& mail_client) = 0;

  // Each returns null and sets *code when the file cannot be had.
  virtual std::unique_ptr<File> OpenForReading(const std::string& path, int* code) = 0;
  // Creates the file, or truncates it when it exists.
  virtual std::unique_ptr<File> Create(const std::string& path, int* code) = 0;
  virtual std::unique_ptr<File> StandardOutput() = 0;

  // A new file in the directory of `path`, to take its place later through Replace.
  // Its name goes to *temp_path.
  virtual std::unique_ptr<File> CreateBeside(const std::string& path, std::string* temp_path,
                                             int* code) = 0;
  // Moves `temp_path` over `path` in one step. Returns 0 or a result code.
  virtual int Replace(const std::string& temp_path, const std::string& path) = 0;
  virtual void Remove(const std::string& path) = 0;
};

// The platform of the machine the program was built for.
std::unique_ptr<Platform> MakeSystemPlatform();

}  // namespace plumo

#endif  // PLUMO_PLATFORM_PLATFORM_H_
