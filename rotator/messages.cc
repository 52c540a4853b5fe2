/*
 * Builds the texts the rotator shows or writes to standard error, and hands them back to the
 * caller. MessageText gives a failure's message with CR between its lines; it takes the wording of
 * a broken rule from RuleProblemText and the first line of an I/O error from IoErrorText.
 * StandardErrorText puts that message on one line and adds FailureHint below it. The functions
 * share no state, so they may be called in any order.
 */
#include "rotator/messages.h"

#include "platform/result_codes.h"
#include "product/messages.h"
#include "product/product.h"
#include "rotator/rotator_options.h"

namespace plumo {

std::string RotatorCaption() {
  return "Plumo " + std::string(kProductVersion) + " " + std::string(kCopyrightNotice);
}

std::string MessageText(const RunFailure& failure) {
  switch (failure.kind) {
    case RunFailure::Kind::kStoreMissing:
      return "Plumo.ini was not found!\rSee Plumo Help!";
    case RunFailure::Kind::kIoError:
      return IoErrorText(failure.code) + "\rPlease report this to " + std::string(kSupportAddress) +
             ".";
    case RunFailure::Kind::kWriteFailure:
      return "Could not write signature file!\rSee Plumo Help!";
    case RunFailure::Kind::kNoBody:
      return "Plumo.ini has no [Body] section!\rSee Plumo Help!";
    case RunFailure::Kind::kMailClientNotStarted:
      return "Could not start the mail client!\rSee Plumo Help!";
    case RunFailure::Kind::kStoreChanging:
      return "Plumo.ini kept changing while it was read!\rTry again once it is saved.";
    case RunFailure::Kind::kBrokenRule:
      return failure.store_name + " line " + std::to_string(failure.code) + ": " +
             RuleProblemText(failure.rule_problem, failure.word) +
             ".\rplumo-edit check shows every line that cannot be read.";
  }
  return {};
}

// Gives a clause without a full stop, to stand after the line number in MessageText. `word` is
// quoted up front but used only by the problems that concern one word, so the others ignore it.
std::string RuleProblemText(RuleProblem problem, std::string_view word) {
  const std::string quoted = "\"" + std::string(word) + "\"";
  switch (problem) {
    case RuleProblem::kNoEquals:
      return "the rule has no = between its condition and its action";
    case RuleProblem::kNoCondition:
      return "the rule has no condition before its =";
    case RuleProblem::kBadCondition:
      return quoted + " is no condition: to:GLOB, from:GLOB, new, reply, forward or *";
    case RuleProblem::kEmptyPattern:
      return quoted + " gives no address pattern";
    case RuleProblem::kNoAction:
      return "the rule has no action after its =";
    case RuleProblem::kNoneWithOthers:
      return "none stands alone: no other word goes with it";
    case RuleProblem::kBadAction:
      return quoted + " is no action: #TAG, -#TAG, lines<=N or none";
    case RuleProblem::kBadTag:
      return quoted + " names no tag: 1 to 32 letters, digits, _ or -";
    case RuleProblem::kBadNumber:
      return quoted + " needs a number of lines from 1 to " + std::to_string(kMostLines);
  }
  return {};
}

namespace {

// A leading ~ is the shell's; plumo takes the value as it stands.
std::string TildeNote(const std::string& value, std::string_view key) {
  // Only the first character counts: ~/.signature gets the note, /home/ada/a~b does not.
  if (!value.starts_with('~')) return "";
  return std::string(key) +
         " begins with ~, which is not expanded inside Plumo.ini: give the whole path, such "
         "as /home/ada/.signature for ~/.signature.\n";
}

}  // namespace

// Without a path there is no hint for a signature file or mail client. A missing store gets its
// advice either way, and the path only adds the folder searched. Each line ends in LF, so
// StandardErrorText can append the result as it is.
std::string FailureHint(const RunFailure& failure) {
  switch (failure.kind) {
    case RunFailure::Kind::kStoreMissing:
      return (failure.path.empty() ? "" : "plumo looked for it in " + failure.path + ".\n") +
             "Make a store with 'plumo-edit init', or start plumo in your store's folder (for "
             "instance ~/.plumo, or %APPDATA%\\Plumo on Windows).\n";
    case RunFailure::Kind::kWriteFailure:
      if (failure.path.empty()) return "";
      return "The signature file: " + failure.path + "\n" + TildeNote(failure.path, "Its name");
    case RunFailure::Kind::kMailClientNotStarted:
      if (failure.path.empty()) return "";
      return "The mail client: " + failure.path + "\n" + TildeNote(failure.path, "MailClient");
    case RunFailure::Kind::kIoError:
    case RunFailure::Kind::kNoBody:
    case RunFailure::Kind::kBrokenRule:
    case RunFailure::Kind::kStoreChanging:
      return "";
  }
  return "";
}

// Both notes can come from one draw. With #short -#work -#home -#list, where each entry has an
// excluded tag, the first note says that #short was dropped and the second names the exclusions,
// which still leave nothing.
std::vector<std::string> FilterNotes(const EntryFilter& filter, const FilteredEntries& filtered) {
  std::vector<std::string> notes;
  if (filtered.relaxed) {
    notes.push_back("no entry passes " + FilterText(filtered.dropped) + "; drawn without them");
  }
  if (filtered.passing.empty()) {
    notes.push_back("no entry passes " + FilterText(Relaxed(filter)) +
                    "; the signature is the header alone");
  }
  return notes;
}

std::string StandardErrorText(const RunFailure& failure) {
  std::string text = "plumo: ";
  // The CR between two lines becomes a space, which gives "plumo: Plumo.ini was not found! See
  // Plumo Help!" as one line.
  for (char c : MessageText(failure)) text += c == '\r' ? ' ' : c;
  return text + "\n" + FailureHint(failure);
}

std::string WatcherRunningText() {
  return "A watcher already keeps this store's signatures fresh.\rStop it with plumo --watch "
         "--stop.";
}

std::string WatcherTookOverNote() {
  return "The store's folder is back, and another watcher keeps its signatures fresh now.";
}

std::string NoWatcherText() { return "No watcher runs for this store."; }

std::string WatcherNotAnsweringText(int64_t pid) {
  // The number must not reach the kill -CONT advice when it is 0 or negative: kill takes such
  // numbers for process groups, not for one process.
  if (pid <= 0) return "The watcher of this store does not answer.\rNothing was stopped.";
  const std::string number = std::to_string(pid);
  return "The watcher of this store (pid " + number +
         ") does not answer.\rNothing was stopped; if it was suspended, kill -CONT " + number +
         " lets it go on.";
}

std::string ForeignWatcherText() {
  return "What answers as this store's watcher is another user's program.\rNothing was "
         "stopped.";
}

std::string WatchSetupText(int code) {
  if (code == result_code::kNoMoreWatches) {
    return "The system's limit of inotify watches is reached.\rRaise the sysctl "
           "fs.inotify.max_user_watches, or end other programs that watch files.";
  }
  if (code == result_code::kNoMoreWatchInstances) {
    return "The system's limit of inotify instances is reached.\rRaise the sysctl "
           "fs.inotify.max_user_instances, or end other programs that watch files.";
  }
  // Other codes read as an I/O error, with the request to report it that MessageText adds.
  return MessageText(RunFailure{RunFailure::Kind::kIoError, code});
}

std::string NothingToWatchText() {
  return "SigFile and Sig2File name no file to keep fresh!\rSee Plumo Help!";
}

std::string BadIntervalText() {
  return "--every needs a whole number of seconds, from 1 to " + std::to_string(kLongestInterval) +
         " (366 days).";
}

std::string UnknownOptionText(std::string_view word, std::string_view meant) {
  std::string text = "unknown option " + std::string(word);
  // With no likely option the text ends after the word; otherwise "; did you mean --print?"
  // follows, for instance.
  if (!meant.empty()) text += "; did you mean " + std::string(meant) + "?";
  return text;
}

std::string NeedsModeText(std::string_view option, std::string_view mode) {
  return std::string(option) + " works only with " + std::string(mode);
}

std::string NeedsValueText(std::string_view option, std::string_view value) {
  return std::string(option) + " needs a " + std::string(value);
}

std::string NotTogetherText(std::string_view option, std::string_view other) {
  return std::string(option) + " does not go with " + std::string(other);
}

std::string BadKindText(std::string_view kind) {
  return "--kind takes new, reply or forward, not \"" + std::string(kind) + "\"";
}

std::string BadTagText(std::string_view option, std::string_view tag) {
  return std::string(option) + " \"" + std::string(tag) +
         "\" is no tag: 1 to 32 letters, digits, _ or -, with or without a # before them";
}

std::string BadMaxLinesText(int64_t most) {
  return "--max-lines needs a whole number of lines, from 1 to " + std::to_string(most);
}

std::string TakesNoValueText(std::string_view option) {
  return std::string(option) + " takes no value";
}

std::string LeftOutNote(const std::string& path) {
  return path + " is no ordinary file: plumo --watch leaves it out.";
}

std::string FolderGoneNote(const std::string& path) {
  return "The folder of " + path + " is gone: plumo --watch goes on once it is back.";
}

}  // namespace plumo
