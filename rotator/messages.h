#ifndef PLUMO_ROTATOR_MESSAGES_H_
#define PLUMO_ROTATOR_MESSAGES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rotator/run_failure.h"
#include "signature/entry_catalog.h"
#include "store/filter_words.h"

namespace plumo {

// The rotator's messages: the caption of each, and the text of each failure.
std::string RotatorCaption();
// Lines are separated by a single CR.
std::string MessageText(const RunFailure& failure);
// What is wrong with a [Rules] line, for the message that names it.
std::string RuleProblemText(RuleProblem problem, std::string_view word);
// What standard error adds to the message, leading to the fix: the folder searched,
// the file or program concerned. Lines end in LF; empty where there is nothing to add.
std::string FailureHint(const RunFailure& failure);

// What standard error says of a draw under `filter` that FilterEntries had to relax, or
// that it left with the header alone: a line each, without line ends; none when the
// filter held.
std::vector<std::string> FilterNotes(const EntryFilter& filter, const FilteredEntries& filtered);

// A failure as standard error says it, for plumo --print: lines that end in LF.
std::string StandardErrorText(const RunFailure& failure);

// plumo --watch's own messages.
std::string WatcherRunningText();
// A watcher leaves its store to the one started while the store's folder was gone.
std::string WatcherTookOverNote();
std::string NoWatcherText();
// --stop reached a watcher that did not end; `pid` is its process id, 0 where unknown.
std::string WatcherNotAnsweringText(int64_t pid);
// --stop found something of another user's in the watcher's place, and sent it nothing.
std::string ForeignWatcherText();
// Why the watcher could not start watching, for a result code of StartWatcher or of
// its watches: the system's limits by name, or the I/O error.
std::string WatchSetupText(int code);
std::string NothingToWatchText();
std::string BadIntervalText();

// Usage errors. `meant` is the option most likely meant, or empty.
std::string UnknownOptionText(std::string_view word, std::string_view meant);
// "--to works only with --print"
std::string NeedsModeText(std::string_view option, std::string_view mode);
std::string NeedsValueText(std::string_view option, std::string_view value);
std::string NotTogetherText(std::string_view option, std::string_view other);
std::string BadKindText(std::string_view kind);
std::string BadTagText(std::string_view option, std::string_view tag);
std::string BadMaxLinesText(int64_t most);
std::string TakesNoValueText(std::string_view option);
// The note for a signature file that is a device or FIFO, which the watcher leaves out.
std::string LeftOutNote(const std::string& path);
// The note for a signature file or store whose folder was removed or moved away.
std::string FolderGoneNote(const std::string& path);

}  // namespace plumo

#endif  // PLUMO_ROTATOR_MESSAGES_H_
