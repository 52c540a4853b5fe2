/*
 * Limits what a draw may change to the round of one store. The two paths fixed at construction
 * decide which calls go on to the real platform; the rest are refused here with a code, a null or
 * an empty result. CreateBeside and LeftoversOf note the files they yield, and Replace and Remove
 * consult those notes, so a file must come from the former before the latter will touch it.
 */
#include "host/round_only_platform.h"

#include "platform/leftovers.h"
#include "platform/string_file.h"
#include "signature/saved_round.h"

namespace plumo {

// Later checks compare paths as exact strings, so another spelling of the same file is refused.
RoundOnlyPlatform::RoundOnlyPlatform(Platform& target, const std::string& store)
    : ForwardingPlatform(target), store_(store), seen_(SeenFileOf(store)) {}

std::unique_ptr<File> RoundOnlyPlatform::Create(const std::string& path, int* code) {
  if (path == seen_) return ForwardingPlatform::Create(path, code);
  *code = kRefused;
  return nullptr;
}

std::unique_ptr<File> RoundOnlyPlatform::CreateBeside(const std::string& path, Placement placement,
                                                      Replacement* replacement, int* code) {
  if (path != seen_) {
    *code = kRefused;
    return nullptr;
  }
  auto file = ForwardingPlatform::CreateBeside(path, placement, replacement, code);
  // An in-place replacement has no new file to note, and a failed creation leaves nothing to
  // replace or remove.
  if (file && !replacement->in_place()) started_[replacement->temp_path] = replacement->target;
  return file;
}

int RoundOnlyPlatform::Replace(const Replacement& replacement) {
  // The content was written into the target itself, so no swap is left to do.
  if (replacement.in_place()) return 0;
  const auto started = started_.find(replacement.temp_path);
  // Only as CreateBeside began it: the same new file, for the same target.
  if (started == started_.end() || started->second != replacement.target) return kRefused;
  const int code = ForwardingPlatform::Replace(replacement);
  // After a failure the note stays, so that Remove may still clear the new file away.
  if (code == 0) started_.erase(started);
  return code;
}

std::vector<Leftover> RoundOnlyPlatform::LeftoversOf(const std::string& path) {
  if (path != seen_) return {};
  std::vector<Leftover> leftovers = ForwardingPlatform::LeftoversOf(path);
  for (const Leftover& leftover : leftovers) leftovers_.insert(leftover.path);
  return leftovers;
}

std::vector<Leftover> RoundOnlyPlatform::LeftoversOfEach(const std::vector<std::string>& paths) {
  // Going through this class's LeftoversOf keeps its path check and its notes in force for each
  // path.
  return LeftoversOfEachOnce(paths, [this](const std::string& path) { return LeftoversOf(path); });
}

void RoundOnlyPlatform::Remove(const std::string& path) {
  // Remove returns nothing, so a path outside the round is passed over in silence.
  if (!started_.contains(path) && !leftovers_.contains(path) && path != seen_) return;
  ForwardingPlatform::Remove(path);
  // The leave to remove ends with the file: should the same name turn up again, it has to be noted
  // anew.
  started_.erase(path);
  leftovers_.erase(path);
}

std::unique_ptr<RoundLock> RoundOnlyPlatform::TryLockRound(const std::string& path,
                                                           int milliseconds, int* code) {
  // The round's lock goes by the store's path, not by that of the state file.
  if (path == store_) return ForwardingPlatform::TryLockRound(path, milliseconds, code);
  *code = kRefused;
  return nullptr;
}

std::unique_ptr<WriterLock> RoundOnlyPlatform::TryLockWriters(const std::string&, int* code) {
  *code = kRefused;
  return nullptr;
}

std::unique_ptr<File> RoundOnlyPlatform::StandardOutput() {
  // A file to read holds nothing and refuses every write.
  return std::make_unique<StringFile>(std::string());
}

void RoundOnlyPlatform::ShowMessage(std::string_view caption, std::string_view text, MessageStyle) {
  std::string line = std::string(caption) + ": ";
  // Only CR is replaced, so "a\r\nb" becomes "a \nb" and a message may still take several lines.
  for (char c : text) line += c == '\r' ? ' ' : c;
  WriteStandardError(line + "\n");
}

bool RoundOnlyPlatform::OpenInBrowser(const std::string&, std::string* reason) {
  *reason = "the Thunderbird host opens no browser";
  return false;
}

std::unique_ptr<PrivateFile> RoundOnlyPlatform::CreatePrivateFile(std::string_view,
                                                                  std::string_view, int* code) {
  *code = kRefused;
  return nullptr;
}

std::unique_ptr<Watcher> RoundOnlyPlatform::StartWatcher(const std::string&, int* code) {
  *code = kRefused;
  return nullptr;
}

int RoundOnlyPlatform::StopWatcher(const std::string&, int64_t* watcher_pid) {
  *watcher_pid = 0;
  return kRefused;
}

}  // namespace plumo
