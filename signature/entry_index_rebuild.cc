#include "signature/entry_index_rebuild.h"

#include <optional>

#include "platform/replacing_file.h"
#include "signature/entry_index.h"
#include "store/line_rules.h"
#include "store/section_scan.h"

namespace plumo {

void FindSeparators(TextReader& store, const std::function<void(uint64_t start)>& found) {
  uint64_t last = 0;
  while (store.SkipPastLinesBeginningWith(kSeparator, 1, &last) == 1) found(last);
}

bool RebuildEntryIndex(FileSystem& files, const std::string& store_path, uint64_t smallest) {
  const std::optional<FileIdentity> named = files.IdentityOf(store_path);
  if (!named || named->size < smallest) return false;
  const std::string index_path = store_path + std::string(kEntryIndexSuffix);
  // Nothing could take the place of a directory there: each run would read for nothing.
  if (files.KindOf(index_path) == FileSystem::Kind::kOther) return false;
  // The new file first: where none can be made, the store is not read for nothing.
  ReplacingFile index(files, index_path, Placement::kBesideName);
  index.TakeAccessOf(store_path);
  if (index.failure() != 0) return false;
  PendingResult result;
  int code = 0;
  TextReader store(files.OpenForReading(store_path, &code), &result);
  const std::optional<FileIdentity> before = store.Identity();
  if (code != 0 || !before) return false;
  const std::optional<uint64_t> body_line = ScanToBody(store, {});
  if (!body_line) return false;
  index.Write(EncodeEntryIndexHeader(*before, store.Tell()));
  FindSeparators(store, [&](uint64_t start) { index.Write(EncodeEntryIndexPlace(start)); });
  // A store written in place while it was read holds what neither state holds.
  if (result.Examine() != 0 || store.Identity() != before) return false;
  return index.Commit() == 0;
}

}  // namespace plumo
