#ifndef PLUMO_PLATFORM_REPLACING_FILE_H_
#define PLUMO_PLATFORM_REPLACING_FILE_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/buffered_output.h"
#include "platform/file_system.h"

namespace plumo {

// New content for a file: written beside it (FileSystem::CreateBeside) and put in its
// place whole by Commit. Dropped without a Commit, it leaves nothing behind, and the
// file it was to replace stays as it was. Every failure, from the creation on, is kept
// as its first one and stops what follows.
class ReplacingFile {
 public:
  ReplacingFile(FileSystem& files, const std::string& path, Placement placement);
  // Content written in place into `file`, such as standard output: Commit only closes it.
  ReplacingFile(FileSystem& files, std::unique_ptr<File> file);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void Write(std::string_view bytes) { output_.Write(bytes); }
  BufferedOutput& output() { return output_; }
  // 0 while all went well, or the first failure.
  int failure() const { return failure_ != 0 ? failure_ : output_.failure(); }
  // Where the new content is until it takes its place, to be read back once closed.
  const std::string& written_path() const;

  // The new file takes the permission bits, owner and attributes of `path` (links
  // followed), not its target's (Replacement::access_of).
  void TakeAccessOf(const std::string& path) { replacement_.access_of = path; }

  // Writes out and closes the new file, which stays beside its target. Returns 0 or the
  // first failure.
  int Close();
  // Closes the new file and, when all went well, puts it in its target's place in one
  // step. Returns 0, or the first failure, after which the new file is removed.
  int Commit();
  // Removes the new file; the target stays as it was.
  void Discard();

 private:
  void Keep(int code) {
    if (failure_ == 0) failure_ = code;
  }

  FileSystem& files_;
  Replacement replacement_;
  int failure_ = 0;  // before file_, whose creation sets it
  std::unique_ptr<File> file_;
  BufferedOutput output_;
  bool settled_ = false;  // committed or discarded
};

}  // namespace plumo

#endif  // PLUMO_PLATFORM_REPLACING_FILE_H_
