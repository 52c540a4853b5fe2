#include "edits/store_rewrite.h"

#include <algorithm>
#include <utility>

#include "edits/messages.h"
#include "platform/copy_range.h"
#include "platform/result_codes.h"
#include "signature/entry_index.h"
#include "store/files_settings.h"
#include "store/profile_reader.h"

namespace plumo {

StoreRewrite::StoreRewrite(FileSystem& files, OpenedStore& store)
    : files_(files), store_(store), line_end_(LineEndText(store.map.line_ends)) {}

std::optional<EditFailure> StoreRewrite::Begin(std::optional<int64_t> sigs) {
  if (sigs) {
    // Only a section before the body counts: a [Files] line in an entry is its text.
    const uint64_t settings_end = store_.map.has_body ? store_.map.body_line : UINT64_MAX;
    int failure = store_.file->Seek(0);
    const bool has_files =
        failure == 0 && HasProfileSection(store_.file.get(), kFilesSection, settings_end, &failure);
    if (failure != 0) return message::ReadFailed(store_.path, failure);
    if (!has_files) {
      section_to_add_ = "[" + std::string(kFilesSection) + "]" + line_end_ + std::string(kSigsKey) +
                        "=" + std::to_string(*sigs) + line_end_;
    }
  }
  out_ = std::make_unique<ReplacingFile>(files_, store_.path, Placement::kBesideTarget);
  if (int code = out_->failure()) return message::WriteFailed(store_.path, code);
  if (sigs) {
    sigs_setter_ = std::make_unique<ProfileKeySetter>(kFilesSection, kSigsKey,
                                                      std::to_string(*sigs), out_->output());
  }
  return std::nullopt;
}

void StoreRewrite::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  ends_line_ = bytes.back() == '\r' || bytes.back() == '\n';
  if (!sigs_setter_) return out_->Write(bytes);
  if (!section_to_add_.empty()) {
    if (bytes.starts_with(kByteOrderMark)) {
      sigs_setter_->Put(kByteOrderMark);
      bytes.remove_prefix(kByteOrderMark.size());
    }
    sigs_setter_->Put(section_to_add_);
    section_to_add_.clear();
  }
  sigs_setter_->Put(bytes);
}

void StoreRewrite::Copy(uint64_t from, uint64_t to) {
  if (from >= to || read_code_ != 0) return;
  if (int code = store_.file->Seek(from)) {
    read_code_ = code;
    return;
  }
  CopiedRange copied =
      CopyRange(*store_.file, to - from, [this](std::string_view piece) { Write(piece); });
  read_code_ = copied.code;
  // The map said these bytes are there: a shorter file changed under the edit.
  if (copied.bytes < to - from && to != UINT64_MAX && read_code_ == 0) {
    read_code_ = result_code::kDiskRead;
  }
}

void StoreRewrite::Line(std::string_view line) {
  Write(line);
  Write(line_end_);
}

void StoreRewrite::StartLine() {
  if (!ends_line_) Write(line_end_);
}

std::optional<EditFailure> StoreRewrite::Commit() {
  if (sigs_setter_) {
    // A store that was empty still gets its section.
    if (!section_to_add_.empty()) sigs_setter_->Put(std::exchange(section_to_add_, ""));
    sigs_setter_->Finish();
  }
  if (read_code_ != 0) return message::ReadFailed(store_.path, read_code_);
  if (int code = out_->Close()) return message::WriteFailed(store_.path, code);
  store_.file->Close();
  if (int code = out_->Commit()) return message::WriteFailed(store_.path, code);
  // The old store's entry index says nothing of the new one; the next run makes it anew,
  // which costs an edit of a large store as much again as its rewrite.
  files_.Remove(store_.path + std::string(kEntryIndexSuffix));
  return std::nullopt;
}

}  // namespace plumo
