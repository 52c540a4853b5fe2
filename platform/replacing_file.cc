/*
 * Gathers new content in a buffer on its way to a file from CreateBeside, then has the file system
 * swap that file in or remove it. The first failure in creating, writing, closing or replacing
 * decides the outcome. Commit and Discard both end in settled_, and the destructor discards what
 * is not settled.
 */
#include "platform/replacing_file.h"

#include <utility>

#include "platform/result_codes.h"

namespace plumo {

namespace {

std::unique_ptr<File> CreateNew(FileSystem& files, const std::string& path, Placement placement,
                                Replacement* replacement, int* code) {
  std::unique_ptr<File> file = files.CreateBeside(path, placement, replacement, code);
  if (!file) *replacement = Replacement{"", path, placement, {}};
  return file;
}

}  // namespace

ReplacingFile::ReplacingFile(FileSystem& files, const std::string& path, Placement placement)
    : files_(files),
      file_(CreateNew(files, path, placement, &replacement_, &failure_)),
      output_(file_.get(), result_code::kFileNotOpen) {
  if (!file_ && failure_ == 0) failure_ = result_code::kGeneralFailure;
}

ReplacingFile::ReplacingFile(FileSystem& files, std::unique_ptr<File> file)
    : files_(files), file_(std::move(file)), output_(file_.get(), result_code::kFileNotOpen) {}

ReplacingFile::~ReplacingFile() {
  if (!settled_) Discard();
}

const std::string& ReplacingFile::written_path() const {
  return replacement_.in_place() ? replacement_.target : replacement_.temp_path;
}

int ReplacingFile::Close() {
  output_.Flush();
  if (file_) {
    int code = file_->Close();
    // A close code is dropped after a failed write, because failure() looks at failure_ before the
    // output's own code: 112 from a write and then 101 from the close stays 112.
    if (failure() == 0) Keep(code);
    file_.reset();
  }
  return failure();
}

int ReplacingFile::Commit() {
  if (Close() == 0 && !replacement_.in_place()) Keep(files_.Replace(replacement_));
  if (failure() != 0) {
    Discard();
    return failure();
  }
  settled_ = true;
  return 0;
}

void ReplacingFile::Discard() {
  output_.Drop();
  if (file_) file_->Close();
  file_.reset();
  // Qualified, because the member function of the same name hides the free one.
  if (!settled_) ::plumo::Discard(files_, replacement_);
  settled_ = true;
}

}  // namespace plumo
