#ifndef PLUMO_SIGNATURE_ENTRY_INDEX_H_
#define PLUMO_SIGNATURE_ENTRY_INDEX_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace plumo {

// Beside the store (Plumo.ini.idx): where each separator line of its body starts, so
// that a draw reads only the entry it copies. It is a cache and never needed: an index
// that is missing, made for another state of the store, or damaged is not used, and
// the body is read as it would be without one.
inline constexpr std::string_view kEntryIndexSuffix = ".idx";

// What an index tells of one state of the store.
struct EntryIndexContent {
  FileIdentity store;                // the store it was made from; `names` is not kept
  uint64_t body = 0;                 // the first byte after the "[Body]" line
  std::vector<uint64_t> separators;  // where each separator line after it starts, in order
};

// The index file's bytes: a fixed header (its own mark and version, the store's identity,
// the body's start, a check of those) and then each separator line's start, all
// little-endian. How many there are follows from the file's size, so that the index can
// be written as the store is read.
std::string EncodeEntryIndexHeader(const FileIdentity& store, uint64_t body);
std::string EncodeEntryIndexPlace(uint64_t start);
std::string EncodeEntryIndex(const EntryIndexContent& content);

// An index opened for a store, read one place at a time: a draw reads two numbers of it.
// Every place it gives is still to be checked against the store by the reader, which
// calls Distrust when one does not hold.
class EntryIndex {
 public:
  // The index in `file` when its header is whole, checks, and names `store` as it is
  // now, and it holds whole places, no more than the store has bytes after its body;
  // nullopt otherwise.
  static std::optional<EntryIndex> Read(std::unique_ptr<File> file, const FileIdentity& store);

  // Whether it was read for the store in this state.
  bool ReadFor(const FileIdentity& store) const { return store == store_; }
  uint64_t body() const { return body_; }
  int64_t separators() const { return count_; }
  // Where the `n`-th separator line (from 1) starts; nullopt beyond the last, once
  // distrusted, or when the index's file fails.
  std::optional<uint64_t> SeparatorStart(int64_t n);
  void Distrust() { trusted_ = false; }
  bool trusted() const { return trusted_; }
  // Whether its first and last places were found to hold, which a reader checks once.
  bool ends_checked() const { return ends_checked_; }
  void EndsHeld() { ends_checked_ = true; }

 private:
  EntryIndex(std::unique_ptr<File> file, const FileIdentity& store, uint64_t body, int64_t count)
      : file_(std::move(file)), store_(store), body_(body), count_(count) {}

  std::unique_ptr<File> file_;
  FileIdentity store_;  // no place lies at or beyond its size
  uint64_t body_ = 0;
  int64_t count_ = 0;
  bool trusted_ = true;
  bool ends_checked_ = false;
};

// The index beside the store at `store_path` (its name and kEntryIndexSuffix) for the
// store as opened, `store`; nullopt where there is none that holds for it.
std::optional<EntryIndex> OpenEntryIndex(FileSystem& files, const std::string& store_path,
                                         const FileIdentity& store);

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_ENTRY_INDEX_H_
