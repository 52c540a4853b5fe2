/*
 * Opens a store file, puts a line reader over it and, on request, maps it, turning each failure
 * into the message to show. OpenStore builds on OpenUnmappedStore, and the body and entry lookups
 * then work from the map it filled.
 */
#include "edits/opened_store.h"

#include "edits/messages.h"
#include "platform/result_codes.h"

namespace plumo {

std::optional<EditFailure> OpenUnmappedStore(FileSystem& files, const std::string& path,
                                             OpenedStore* store) {
  store->path = path;
  int code = 0;
  store->file = files.OpenForReading(path, &code);
  if (!store->file) return StoreOpenFailure(path, code);
  // The reader gets a borrowed handle whose Close does nothing, because store->file stays the
  // owner; that file must outlive the reader.
  store->reader = std::make_unique<TextReader>(std::make_unique<BorrowedFile>(store->file.get()),
                                               &store->result);
  return std::nullopt;
}

std::optional<EditFailure> OpenStore(FileSystem& files, const std::string& path, OpenedStore* store,
                                     Mapping mapping) {
  if (auto failure = OpenUnmappedStore(files, path, store)) return failure;
  store->map = mapping == Mapping::kWhole ? MapStore(*store->reader) : MapStoreHead(*store->reader);
  // Mapping returns only a map, so a read error met on the way shows up in store->result and has
  // to be examined after it; otherwise a map cut short could pass as complete.
  if (int failure = store->result.Examine()) return message::ReadFailed(path, failure);
  return std::nullopt;
}

EditFailure StoreOpenFailure(const std::string& path, int code) {
  if (code == result_code::kFileNotFound || code == result_code::kPathNotFound) {
    return message::StoreNotFound(path);
  }
  return message::ReadFailed(path, code);
}

std::optional<EditFailure> RequireBody(const OpenedStore& store) {
  if (!store.map.has_body) return message::NoBody(store.path);
  return std::nullopt;
}

// *span is written only on success.
std::optional<EditFailure> FindClosedEntry(OpenedStore& store, int64_t number, EntrySpan* span) {
  std::optional<EntrySpan> found = FindEntry(*store.reader, store.map, number);
  if (!found) return message::NoSuchEntry(store.path, number, store.map.closed_entries());
  *span = *found;
  return std::nullopt;
}

}  // namespace plumo
