/*
 * Opens and maps a store, then builds its changed copy from old byte ranges and new lines. Begin
 * creates the copy, Copy, Line and StartLine fill it through one buffer, and Commit finishes it
 * and moves it over the store. Read and write errors on the way are remembered, not returned, so
 * callers can chain these steps and learn of a failure from Commit. Without a successful Commit
 * the destructor discards the copy.
 */
#include "editor/store_rewrite.h"

#include <algorithm>

#include "editor/messages.h"
#include "platform/result_codes.h"
#include "store/files_settings.h"
#include "store/profile_reader.h"
#include "store/profile_writer.h"

namespace plumo {

namespace {

constexpr size_t kFlushSize = 64 * 1024;

// Lends a file to a reader that must not close it.
class BorrowedFile final : public File {
 public:
  explicit BorrowedFile(File* file) : file_(file) {}
  std::ptrdiff_t Read(char* data, size_t size, int* code) override {
    return file_->Read(data, size, code);
  }
  int Write(std::string_view data) override { return file_->Write(data); }
  int Seek(uint64_t offset) override { return file_->Seek(offset); }
  // Does nothing, so the store's file stays open for StoreRewrite::Copy whatever the reader does.
  int Close() override { return 0; }

 private:
  File* file_;
};

}  // namespace

std::optional<std::string> OpenStore(FileSystem& files, const std::string& path,
                                     OpenedStore* store) {
  store->path = path;
  int code = 0;
  store->file = files.OpenForReading(path, &code);
  if (!store->file) {
    if (code == result_code::kFileNotFound || code == result_code::kPathNotFound) {
      return message::StoreNotFound(path);
    }
    return message::ReadFailed(path, code);
  }
  store->reader = std::make_unique<TextReader>(std::make_unique<BorrowedFile>(store->file.get()),
                                               &store->result);
  store->map = MapStore(*store->reader);
  // Mapping itself returns no error; read failures collect in result, and a map made from a
  // partial read must not be used.
  if (int failure = store->result.Examine()) return message::ReadFailed(path, failure);
  return std::nullopt;
}

StoreRewrite::StoreRewrite(FileSystem& files, OpenedStore& store)
    : files_(files), store_(store), line_end_(LineEndText(store.map.line_ends)) {}

// The copy is closed before it is discarded. After a successful Commit, replacement_ is blank and
// the moved file is left alone.
StoreRewrite::~StoreRewrite() {
  if (out_) {
    out_->Close();
    out_.reset();
  }
  Discard(files_, replacement_);
}

std::optional<std::string> StoreRewrite::Begin() {
  int code = 0;
  out_ = files_.CreateBeside(store_.path, Placement::kBesideTarget, &replacement_, &code);
  if (!out_) {
    replacement_ = Replacement();
    return message::WriteFailed(store_.path, code);
  }
  return std::nullopt;
}

void StoreRewrite::Write(std::string_view bytes) {
  // An empty piece has no last byte to look at and must not change ends_line_.
  if (bytes.empty()) return;
  buffer_.append(bytes);
  ends_line_ = bytes.back() == '\r' || bytes.back() == '\n';
  if (buffer_.size() >= kFlushSize) Flush();
}

void StoreRewrite::Flush() {
  // After the first failed write nothing more is written, but the buffer is still emptied so that
  // it does not grow.
  if (write_code_ == 0 && out_ && !buffer_.empty()) write_code_ = out_->Write(buffer_);
  buffer_.clear();
}

// Copies the bytes from `from` up to but not including `to`; an empty range does nothing. A `to`
// of UINT64_MAX means up to the end of the file. 100000 bytes arrive in at most 65536 at a time,
// for example 65536 and then 34464.
void StoreRewrite::Copy(uint64_t from, uint64_t to) {
  if (from >= to || read_code_ != 0) return;
  if (int code = store_.file->Seek(from)) {
    read_code_ = code;
    return;
  }
  char chunk[kFlushSize];
  uint64_t left = to - from;
  while (left > 0) {
    int code = 0;
    std::ptrdiff_t got = store_.file->Read(
        chunk, static_cast<size_t>(std::min<uint64_t>(left, sizeof chunk)), &code);
    // A negative count without a code still has to leave an error, or Commit would accept a cut
    // copy.
    if (got < 0) read_code_ = code ? code : result_code::kDiskRead;
    if (got <= 0) break;
    Write(std::string_view(chunk, static_cast<size_t>(got)));
    left -= static_cast<uint64_t>(got);
  }
  // The map said these bytes are there: a shorter file changed under the edit.
  if (left > 0 && to != UINT64_MAX && read_code_ == 0) read_code_ = result_code::kDiskRead;
}

void StoreRewrite::Line(std::string_view line) {
  Write(line);
  // Appended directly, so even an empty line gets its line end although Write returns early for
  // it.
  buffer_.append(line_end_);
  ends_line_ = true;
}

void StoreRewrite::StartLine() {
  if (!ends_line_) {
    buffer_.append(line_end_);
    ends_line_ = true;
  }
}

// Works by path on the finished copy, never on the store, so Commit has to close the copy first.
std::optional<std::string> StoreRewrite::SetSigs(int64_t sigs) {
  const std::string value = std::to_string(sigs);
  // Copy has left the file position somewhere else, so the search for the section starts again
  // from the top.
  if (store_.file->Seek(0) == 0 && HasProfileSection(store_.file.get(), kFilesSection)) {
    if (int code =
            WriteProfileString(files_, replacement_.temp_path, kFilesSection, kSigsKey, value)) {
      return message::WriteFailed(store_.path, code);
    }
    return std::nullopt;
  }
  // Without a [Files] section the key would be added at the end, inside the body: the
  // section goes first instead.
  int code = 0;
  // A second copy is made beside the first and moved over it, so replacement_ still names the file
  // that Commit will move.
  Replacement with_files_replacement;
  std::unique_ptr<File> with_files = files_.CreateBeside(
      replacement_.temp_path, Placement::kBesideName, &with_files_replacement, &code);
  if (!with_files) return message::WriteFailed(store_.path, code);
  std::unique_ptr<File> body = files_.OpenForReading(replacement_.temp_path, &code);
  std::string head = "[" + std::string(kFilesSection) + "]" + line_end_ + std::string(kSigsKey) +
                     "=" + value + line_end_;
  // If the copy cannot be opened, its code is kept and the loop below is skipped.
  code = body ? with_files->Write(head) : code;
  char chunk[kFlushSize];
  while (code == 0) {
    std::ptrdiff_t got = body->Read(chunk, sizeof chunk, &code);
    if (got < 0 && code == 0) code = result_code::kDiskRead;
    if (got <= 0) break;
    code = with_files->Write(std::string_view(chunk, static_cast<size_t>(got)));
  }
  if (body) body->Close();
  int close_code = with_files->Close();
  if (code == 0) code = close_code;
  if (code == 0) code = files_.Replace(with_files_replacement);
  if (code != 0) {
    Discard(files_, with_files_replacement);
    return message::WriteFailed(store_.path, code);
  }
  return std::nullopt;
}

// Needs a Begin that succeeded, as out_ is used unchecked. Errors are looked at before the move,
// so an incomplete copy never takes the store's place; std::nullopt leaves the stored count as it
// was copied.
std::optional<std::string> StoreRewrite::Commit(std::optional<int64_t> sigs) {
  Flush();
  int close_code = out_->Close();
  out_.reset();
  if (read_code_ != 0) return message::ReadFailed(store_.path, read_code_);
  if (write_code_ != 0) return message::WriteFailed(store_.path, write_code_);
  if (close_code != 0) return message::WriteFailed(store_.path, close_code);
  if (sigs) {
    if (auto failure = SetSigs(*sigs)) return failure;
  }
  // Windows can refuse to replace a file that is still open, so the store is closed first; no Copy
  // can follow.
  store_.file->Close();
  if (int code = files_.Replace(replacement_)) {
    return message::WriteFailed(store_.path, code);
  }
  // Blanked so that the destructor does not discard what is now the store.
  replacement_ = Replacement();
  return std::nullopt;
}

}  // namespace plumo
