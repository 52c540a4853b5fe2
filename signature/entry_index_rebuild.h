#ifndef PLUMO_SIGNATURE_ENTRY_INDEX_REBUILD_H_
#define PLUMO_SIGNATURE_ENTRY_INDEX_REBUILD_H_

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_system.h"
#include "store/text_reader.h"

namespace plumo {

// Below this size a store is read about as fast as an index is opened: such a store
// gets none.
inline constexpr uint64_t kSmallestIndexedStore = uint64_t{1} << 20;

// Calls `found` with where each separator line after the reader's place starts, in
// order, read to the end of the text.
void FindSeparators(TextReader& store, const std::function<void(uint64_t start)>& found);

// Makes the index beside the store at `store_path` anew from what the store holds now,
// when it is at least `smallest` bytes long. The index is written as the round's file is,
// beside its name and put in its place whole, never through a link planted there, with
// the store's permission bits and owner; of two made at once the last stays, and both
// are whole. Nothing is written when the new file cannot be made, the store has no body,
// or the store changed while it was read; a name taken by what is no ordinary file is
// left to it. Memory stays the same whatever the store's size. Returns whether the index
// was replaced.
bool RebuildEntryIndex(FileSystem& files, const std::string& store_path, uint64_t smallest);

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_ENTRY_INDEX_REBUILD_H_
