#ifndef PLUMO_EDITS_STORE_REWRITE_H_
#define PLUMO_EDITS_STORE_REWRITE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "edits/messages.h"
#include "edits/opened_store.h"
#include "platform/file_system.h"
#include "platform/replacing_file.h"
#include "store/profile_key_setter.h"

namespace plumo {

// A new store made of byte ranges of the old one and new lines, written beside it and
// moved into its place only when whole. Dropped before Commit, it leaves nothing behind.
// Once begun, it reads the old store's file directly: the store's reader is not used
// again.
class StoreRewrite {
 public:
  StoreRewrite(FileSystem& files, OpenedStore& store);

  // Starts the new store. With `sigs`, its Sigs is set to that while it is written: in
  // the first [Files] section before the body, or in one that goes first (after a
  // byte-order mark) when there is none. Returns the message to show when it cannot.
  std::optional<EditFailure> Begin(std::optional<int64_t> sigs = std::nullopt);
  // Copies the old store's bytes in [from, to), or from `from` to its end.
  void Copy(uint64_t from, uint64_t to);
  void CopyToEnd(uint64_t from) { Copy(from, UINT64_MAX); }
  // Writes `text` as it is, without a line end.
  void Text(std::string_view text) { Write(text); }
  // Writes `line` with the store's line end.
  void Line(std::string_view line);
  // The store's line end, which Line writes.
  const std::string& line_end() const { return line_end_; }
  // Ends the last line copied when it has no line end.
  void StartLine();
  // Finishes the new store and puts it in the old one's place. Returns the message to
  // show when any of it failed.
  std::optional<EditFailure> Commit();

 private:
  void Write(std::string_view bytes);

  FileSystem& files_;
  OpenedStore& store_;
  std::string line_end_;
  std::unique_ptr<ReplacingFile> out_;
  std::unique_ptr<ProfileKeySetter> sigs_setter_;  // what is written passes through it
  std::string section_to_add_;  // a [Files] line that goes first, after a byte-order mark
  bool ends_line_ = true;
  int read_code_ = 0;
};

}  // namespace plumo

#endif  // PLUMO_EDITS_STORE_REWRITE_H_
