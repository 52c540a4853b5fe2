/*
 * Runs the signature pass over an overlay that keeps every write in a map, so the signature shown
 * comes from the same code that would write it. PreviewSignature picks what the pass reads: the
 * whole store, or, for one entry, two byte ranges joined into a store that holds just that entry.
 * The text is read from the file system the caller gave, while the pass itself is handed the
 * overlay. The reader's PendingResult is examined once the pass has ended without a failure.
 */
#include "edits/preview.h"

#include <algorithm>
#include <vector>

#include "edits/messages.h"
#include "edits/opened_store.h"
#include "platform/result_codes.h"
#include "platform/string_file.h"
#include "signature/signature_pass.h"
#include "store/files_settings.h"

namespace plumo {

namespace {

// Half-open: `end` is the first byte left out. It must not be below `begin`, since the length is
// an unsigned difference.
struct Range {
  uint64_t begin;
  uint64_t end;
};

// Byte ranges of a file, read as one file.
class RangesFile final : public File {
 public:
  RangesFile(std::unique_ptr<File> file, std::vector<Range> ranges)
      : file_(std::move(file)), ranges_(std::move(ranges)) {}
  // Finds the range that holds position_ and stops the read at that range's end, so a caller may
  // get fewer bytes than it asked for and must read on. With {0, 10} and {50, 60}, position 12
  // skips 10 bytes and reads at most 8 from offset 52. Past the last range it returns 0, the end
  // of the file.
  std::ptrdiff_t Read(char* data, size_t size, int* code) override {
    uint64_t skipped = 0;
    for (const Range& range : ranges_) {
      const uint64_t length = range.end - range.begin;
      if (position_ < skipped + length) {
        const uint64_t at = range.begin + (position_ - skipped);
        if (int failure = file_->Seek(at)) {
          *code = failure;
          return -1;
        }
        size_t want = static_cast<size_t>(std::min<uint64_t>(size, range.end - at));
        std::ptrdiff_t got = file_->Read(data, want, code);
        if (got > 0) position_ += static_cast<uint64_t>(got);
        return got;
      }
      skipped += length;
    }
    return 0;
  }
  int Write(std::string_view) override { return result_code::kAccessDenied; }
  // Counts in joined bytes, not in the file's own; Read turns the position into a place in the
  // file.
  int Seek(uint64_t offset) override {
    position_ = offset;
    return 0;
  }
  int Close() override { return file_->Close(); }

 private:
  std::unique_ptr<File> file_;
  std::vector<Range> ranges_;
  uint64_t position_ = 0;
};

}  // namespace

bool PreviewFileSystem::IsOrdinaryFile(const std::string& path) {
  return written_.count(path) > 0 || ForwardingFileSystem::IsOrdinaryFile(path);
}

FileSystem::Kind PreviewFileSystem::KindOf(const std::string& path) {
  return written_.count(path) > 0 ? Kind::kOrdinaryFile : ForwardingFileSystem::KindOf(path);
}

std::unique_ptr<File> PreviewFileSystem::OpenForReading(const std::string& path, int* code) {
  auto it = written_.find(path);
  if (it != written_.end()) return std::make_unique<StringFile>(it->second);
  return ForwardingFileSystem::OpenForReading(path, code);
}

// The file works on the map's own string, whose address std::map keeps while other paths are
// added.
std::unique_ptr<File> PreviewFileSystem::Create(const std::string& path, int*) {
  std::string& content = written_[path];
  content.clear();
  return std::make_unique<StringFile>(&content);
}

std::unique_ptr<File> PreviewFileSystem::CreateBeside(const std::string& path, Placement placement,
                                                      Replacement* replacement, int*) {
  *replacement =
      Replacement{path + ".preview" + std::to_string(++beside_counter_), path, placement, {}};
  return std::make_unique<StringFile>(&written_[replacement->temp_path]);
}

// Moves the temporary's text over the target's and drops the temporary name with it. A temp_path
// that CreateBeside did not enter is kFileNotFound.
int PreviewFileSystem::Replace(const Replacement& replacement) {
  if (replacement.in_place()) return 0;
  auto node = written_.extract(replacement.temp_path);
  if (node.empty()) return result_code::kFileNotFound;
  written_[replacement.target] = std::move(node.mapped());
  return 0;
}

// Forgets the copy in memory alone; a real file of that name stays and shows through again.
void PreviewFileSystem::Remove(const std::string& path) { written_.erase(path); }

std::optional<EditFailure> PreviewSignature(FileSystem& files, const std::string& path,
                                            std::optional<int64_t> entry,
                                            const ClockReading& clock) {
  const FilesSettings settings = ReadFilesSettings(files, path);
  PassSettings pass{settings.sigs, settings.rev};
  PendingResult result;
  std::unique_ptr<File> store_file;
  int code = 0;
  if (entry) {
    // The store as plumo would see it if entry `entry` were its only one.
    OpenedStore store;
    if (auto failure = OpenStore(files, path, &store)) return failure;
    EntrySpan span;
    if (auto failure = RequireBody(store)) return failure;
    if (auto failure = FindClosedEntry(store, *entry, &span)) return failure;
    // Opened anew, because `store` and the handle it holds end with this block, while store_file
    // is read after it.
    std::unique_ptr<File> file = files.OpenForReading(path, &code);
    if (!file) return message::ReadFailed(path, code);
    store_file = std::make_unique<RangesFile>(
        std::move(file),
        std::vector<Range>{{0, store.map.first_separator_end}, {span.begin, span.separator_end}});
    // The Sigs read above counts the whole store's entries; the joined text has one.
    pass.sigs = 1;
  } else {
    store_file = files.OpenForReading(path, &code);
    if (!store_file) return StoreOpenFailure(path, code);
  }
  PreviewFileSystem memory(files);
  TextReader reader(std::move(store_file), &result);
  std::optional<PassFailure> failure = RunSignaturePass(memory, reader, "", pass, clock, result);
  if (!failure) failure = ExamineResult(result);
  // A reader that stopped reading wants no more of the signature.
  if (!failure || failure->code == result_code::kBrokenPipe) return std::nullopt;
  if (failure->kind == PassFailure::Kind::kNoBody) return message::NoBody(path);
  return message::PreviewFailed(path, failure->code);
}

}  // namespace plumo
