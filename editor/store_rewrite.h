#ifndef PLUMO_EDITOR_STORE_REWRITE_H_
#define PLUMO_EDITOR_STORE_REWRITE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "store/pending_result.h"
#include "store/store_map.h"
#include "store/text_reader.h"

namespace plumo {

// A store opened once and mapped; the map and every byte copied later come from the
// same open file.
struct OpenedStore {
  std::string path;
  std::unique_ptr<File> file;
  PendingResult result;
  std::unique_ptr<TextReader> reader;
  StoreMap map;
};

// Opens and maps the store at `path`; returns the message to show when it cannot.
std::optional<std::string> OpenStore(FileSystem& files, const std::string& path,
                                     OpenedStore* store);

// A new store made of byte ranges of the old one and new lines, written beside it and
// moved into its place only when whole. Dropped before Commit, it leaves nothing behind.
class StoreRewrite {
 public:
  StoreRewrite(FileSystem& files, OpenedStore& store);
  ~StoreRewrite();
  StoreRewrite(const StoreRewrite&) = delete;
  StoreRewrite& operator=(const StoreRewrite&) = delete;

  std::optional<std::string> Begin();
  // Copies the old store's bytes in [from, to), or from `from` to its end.
  void Copy(uint64_t from, uint64_t to);
  void CopyToEnd(uint64_t from) { Copy(from, UINT64_MAX); }
  // Writes `line` with the store's line end.
  void Line(std::string_view line);
  // Ends the last line copied when it has no line end.
  void StartLine();
  // Finishes the new store, sets its Sigs when `sigs` is given, and puts it in the old
  // one's place. Returns the message to show when any of it failed.
  std::optional<std::string> Commit(std::optional<int64_t> sigs);

 private:
  void Write(std::string_view bytes);
  void Flush();
  std::optional<std::string> SetSigs(int64_t sigs);

  FileSystem& files_;
  OpenedStore& store_;
  std::string line_end_;
  std::unique_ptr<File> out_;
  Replacement replacement_;  // the new store
  std::string buffer_;
  bool ends_line_ = true;
  int write_code_ = 0;
  int read_code_ = 0;
};

}  // namespace plumo

#endif  // PLUMO_EDITOR_STORE_REWRITE_H_
