#ifndef PLUMO_EDITS_ENTRY_EDIT_H_
#define PLUMO_EDITS_ENTRY_EDIT_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "edits/messages.h"
#include "edits/store_rewrite.h"
#include "platform/file_system.h"
#include "store/line_ends.h"

namespace plumo {

// Changes to a store, opened and mapped once by OpenStore; each closes it. Each keeps
// every byte of the store outside what it changes,
// writes its lines with the store's line ends, and puts the new store in the old one's
// place in one step, so that a failure leaves the old store. Each returns nullopt, or
// the message to show. Lines are taken as they are: judge them first (entry_text.h).

using EntryLines = std::vector<std::string>;

// Receives the entries of an append, one at a time: as lines, or, where `text` is set and
// a source has an entry's lines at hand with `line_end` after each, as those bytes whole.
struct EntrySink {
  explicit EntrySink(std::function<void(const EntryLines&)> take_lines = {})
      : lines(std::move(take_lines)) {}

  std::function<void(const EntryLines&)> lines;
  std::function<void(std::string_view)> text;
  std::string_view line_end;
};
// Produces entries into the sink; a message it returns abandons the append. It gives
// the same entries each time it is called.
using EntrySource = std::function<std::optional<EditFailure>(const EntrySink&)>;

// Puts every entry from `source` after the last closed entry, each closed by
// `closing_line` (";", or one that carries tags), and sets Sigs to the number of closed
// entries. `source` is called
// twice, to count the entries and then to write them, so that the store is written
// once with its new Sigs and no entry is held meanwhile; when the second call gives
// another number of entries (a file changed between the two), nothing is changed.
std::optional<EditFailure> AppendEntries(FileSystem& files, OpenedStore& store,
                                         const EntrySource& source,
                                         std::string_view closing_line = ";");
// Counts the entries a source will give, without giving them, more cheaply than giving
// them to a sink that counts; a message it returns abandons the append.
using EntryCount = std::function<std::optional<EditFailure>(int64_t* count)>;
// The same, with the first read of the source done by `count`.
std::optional<EditFailure> AppendEntries(FileSystem& files, OpenedStore& store,
                                         const EntryCount& count, const EntrySource& source,
                                         std::string_view closing_line = ";");
std::optional<EditFailure> AddEntry(FileSystem& files, OpenedStore& store, const EntryLines& lines,
                                    std::string_view closing_line = ";");
std::optional<EditFailure> ReplaceEntry(FileSystem& files, OpenedStore& store, int64_t number,
                                        const EntryLines& lines);
// Removes entry `number` and its closing separator line, and sets Sigs.
std::optional<EditFailure> RemoveEntry(FileSystem& files, OpenedStore& store, int64_t number);
// Adds the tags `names` to entry `number`'s closing separator line, or with `remove`
// takes them off; tags already there, or absent, change nothing. Only that line is
// rewritten, and its line end kept.
std::optional<EditFailure> EditEntryTags(FileSystem& files, OpenedStore& store, int64_t number,
                                         const std::vector<std::string>& names, bool remove);
// Replaces the first header block; a store without one gets a [Header] section before
// its [Body] line.
std::optional<EditFailure> ReplaceHeader(FileSystem& files, OpenedStore& store,
                                         const EntryLines& lines);

struct NewStore {
  std::string mail_client;
  std::string sig_file;
  std::string sig2_file;
  LineEnds line_ends = LineEnds::kCrLf;
};
// Writes a store with no entries. Refuses to replace an existing one.
std::optional<EditFailure> InitStore(FileSystem& files, const std::string& path,
                                     const NewStore& settings);

}  // namespace plumo

#endif  // PLUMO_EDITS_ENTRY_EDIT_H_
