#ifndef PLUMO_PLATFORM_FILE_SYSTEM_H_
#define PLUMO_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plumo {

// Every failure below is a result code from platform/result_codes.h: a DOS number
// (2 file not found, 3 path not found, 4 too many open files, 5 access denied, or
// another system number on Windows), 31 for any other failure to open or create,
// 100 for any other failure to read, 101 for a full disk or any other failure to write,
// 103 for a file that is not open. 0 means success.

// An open file. Its calls never throw and never end the program.
class File {
 public:
  virtual ~File() = default;
  // Reads up to `size` bytes. Returns how many were read, 0 at the end of the file, or
  // -1 with *code set (never 0) when the read failed.
  virtual std::ptrdiff_t Read(char* data, size_t size, int* code) = 0;
  // Writes all of `data`. Returns 0, or the code of the first failed write (nothing
  // after it is written).
  virtual int Write(std::string_view data) = 0;
  // Moves to `offset` bytes from the start. Returns 0 or a result code.
  virtual int Seek(uint64_t offset) = 0;
  // Writes out and closes the file. Returns 0 or a result code; a second call does
  // nothing and returns 0. A file from CreateBeside is on disk once this returns 0.
  virtual int Close() = 0;
};

// The file calls the programs make. store/ needs nothing else from the system.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The process's working directory, or nullopt when the system cannot tell it.
  virtual std::optional<std::string> WorkingDirectory() = 0;
  // '/' on POSIX, '\\' on Windows.
  virtual char PathSeparator() const = 0;
  // True only for a normal file that exists: false for a directory, a device or FIFO,
  // a hidden or system file (Windows), and for anything that cannot be examined.
  virtual bool IsOrdinaryFile(const std::string& path) = 0;

  // Opens an existing file for reading from its start. Returns null and sets *code
  // when it cannot: 2 when the file does not exist in an existing directory, 3 when a
  // directory on the way does not exist, 5 for a directory or no permission.
  virtual std::unique_ptr<File> OpenForReading(const std::string& path, int* code) = 0;
  // Opens `path` for writing, creating it when it does not exist; an existing file is
  // emptied at once, before this returns. Returns null and sets *code when it cannot:
  // 3 when a directory on the way does not exist, 5 for a directory, a read-only file
  // or no permission.
  virtual std::unique_ptr<File> Create(const std::string& path, int* code) = 0;
  // The process's standard output. Never null: where none is attached, what is
  // written is discarded.
  virtual std::unique_ptr<File> StandardOutput() = 0;

  // Creates a new, empty file in the directory of `path` under a name no other file
  // has, to take the place of `path` later through Replace. Its name goes to
  // *temp_path; it gets the access rights `path` has, or a new file's when `path` does
  // not exist. Returns null and sets *code as Create does; nothing is then left behind.
  virtual std::unique_ptr<File> CreateBeside(const std::string& path, std::string* temp_path,
                                             int* code) = 0;
  // Moves `temp_path` over `path` in one step: afterwards `path` is the new file, and
  // there is no moment at which it is missing. Returns 0 or a result code; on failure
  // both files are as they were.
  virtual int Replace(const std::string& temp_path, const std::string& path) = 0;
  // Deletes `path`; a failure is ignored, since it leaves nothing in a worse state.
  virtual void Remove(const std::string& path) = 0;
};

}  // namespace plumo

#endif  // PLUMO_PLATFORM_FILE_SYSTEM_H_
