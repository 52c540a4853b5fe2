#ifndef PLUMO_EDITS_OPENED_STORE_H_
#define PLUMO_EDITS_OPENED_STORE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "edits/messages.h"
#include "platform/file_system.h"
#include "store/pending_result.h"
#include "store/store_map.h"
#include "store/text_reader.h"

namespace plumo {

// Lends a file to a reader that must not close it.
class BorrowedFile final : public File {
 public:
  explicit BorrowedFile(File* file) : file_(file) {}
  std::ptrdiff_t Read(char* data, size_t size, int* code) override {
    return file_->Read(data, size, code);
  }
  int Write(std::string_view data) override { return file_->Write(data); }
  int Seek(uint64_t offset) override { return file_->Seek(offset); }
  int Close() override { return 0; }

 private:
  File* file_;
};

// A store opened once and mapped; the map and every byte copied later come from the
// same open file.
struct OpenedStore {
  std::string path;
  std::unique_ptr<File> file;
  PendingResult result;
  std::unique_ptr<TextReader> reader;
  StoreMap map;
};

// How much of the store OpenStore maps: all of it, or only up to entry 1
// (MapStoreHead), for a command that reads the entries once, in order, itself.
enum class Mapping { kWhole, kToFirstEntry };

// Opens and maps the store at `path`; returns the message to show when it cannot.
std::optional<EditFailure> OpenStore(FileSystem& files, const std::string& path, OpenedStore* store,
                                     Mapping mapping = Mapping::kWhole);
// Opens the store at `path` for a reader that reads every line anyway and needs no map:
// the map is left empty.
std::optional<EditFailure> OpenUnmappedStore(FileSystem& files, const std::string& path,
                                             OpenedStore* store);
// The message for a store whose open failed with `code`: missing, or unreadable.
EditFailure StoreOpenFailure(const std::string& path, int code);
// The message for a store without a "[Body]" line, or nullopt.
std::optional<EditFailure> RequireBody(const OpenedStore& store);
// Closed entry `number` into *span, or the message that names how many there are.
std::optional<EditFailure> FindClosedEntry(OpenedStore& store, int64_t number, EntrySpan* span);

}  // namespace plumo

#endif  // PLUMO_EDITS_OPENED_STORE_H_
