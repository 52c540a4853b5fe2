#include "rotator/watch_run.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/result_codes.h"
#include "rotator/messages.h"
#include "rotator/signature_files.h"
#include "signature/entry_catalog.h"
#include "signature/entry_keys.h"
#include "signature/passing_entries.h"
#include "signature/random_draw.h"
#include "signature/saved_round.h"
#include "store/path.h"

namespace plumo {

namespace {

constexpr int64_t kNever = INT64_MAX;

// The names that discard what is written to them, the documented way to have no
// second signature file.
bool IsNullDevice(const std::string& name) { return name == "/dev/null" || name == "NUL"; }

class WatchSession {
 public:
  WatchSession(Platform& platform, Watcher& watcher, const WatchOptions& options,
               const WatchPace& pace, StoreLocation location)
      : platform_(platform),
        watcher_(watcher),
        options_(options),
        pace_(pace),
        location_(std::move(location)),
        store_path_(location_.path),
        round_(platform, store_path_) {}

  int Run() {
    StoreSetup setup;
    if (auto failure = ReadStoreSetup(platform_, location_, &setup)) {
      return Refuse(MessageText(*failure));
    }
    targets_ = TargetsToKeepFresh(setup.settings);
    if (targets_.empty()) return Refuse(NothingToWatchText());
    if (auto failure = Rotate(setup)) return Refuse(MessageText(*failure));
    if (int code = WatchFiles()) return Refuse(WatchSetupText(code));
    Loop();
    return 0;
  }

 private:
  int Refuse(const std::string& text) {
    platform_.ShowMessage(RotatorCaption(), text, MessageStyle::kWarning);
    return 1;
  }

  // The signature files named now that are ordinary files or do not exist yet; the
  // others are left out, with a note the first time. Standard output has no reader to
  // wait for.
  std::vector<std::string> TargetsToKeepFresh(const FilesSettings& settings) {
    std::vector<std::string> targets;
    for (const std::string& name : {settings.sig_file, settings.sig2_file}) {
      if (name.empty() || std::count(targets.begin(), targets.end(), name)) continue;
      if (platform_.KindOf(name) == FileSystem::Kind::kOther) {
        if (!IsNullDevice(name) && left_out_.insert(name).second) watcher_.Note(LeftOutNote(name));
        continue;
      }
      targets.push_back(name);
    }
    return targets;
  }

  // Returns 0 or the result code of a watch that could not be set up.
  int WatchFiles() {
    for (const std::string& target : targets_) {
      const int code = watcher_.WatchReads(target);
      if (code == result_code::kNotSupported) {
        reads_reported_ = false;
      } else if (code != 0) {
        return code;
      }
    }
    every_ = options_.every_seconds * 1000;
    if (!reads_reported_ && every_ == 0) every_ = pace_.every_without_reads;
    next_timed_ = every_ > 0 ? watcher_.Now() + every_ : kNever;
    return watcher_.WatchChanges(store_path_);
  }

  void Loop() {
    for (;;) {
      const int64_t due = std::min({read_due_, next_timed_, retry_due_});
      const int64_t now = watcher_.Now();
      const int64_t wait = due == kNever ? -1 : std::max<int64_t>(due - now, 0);
      // While a new signature waits for quiet, more reads can only put it off: they are
      // taken all at once when it is due, never one by one.
      const bool waiting_for_quiet = read_due_ != kNever;
      if (!Take(waiting_for_quiet ? watcher_.WaitForStop(wait) : watcher_.Wait(wait))) return;
      if (waiting_for_quiet && watcher_.Now() >= read_due_ && !TakeWaiting()) return;
      if (!WatchAgainWhenDue()) return;
      RotateWhenDue();
    }
  }

  // Returns false for a stop.
  bool Take(const WatchEvent& event) {
    switch (event.kind) {
      case WatchEvent::Kind::kStop:
        return false;
      case WatchEvent::Kind::kRead:
        NoteRead();
        break;
      case WatchEvent::Kind::kChange:
        if (event.path == store_path_) {
          StoreChanged();
        } else {
          RotateSoon();  // a link leads elsewhere now: a signature there too
        }
        break;
      case WatchEvent::Kind::kLost:
        Lose(event.path);
        break;
      case WatchEvent::Kind::kTimeout:
        break;
    }
    return true;
  }

  // What the system reported meanwhile, as many as a tight reader may leave.
  bool TakeWaiting() {
    for (int taken = 0; taken < 16; ++taken) {
      const WatchEvent event = watcher_.Wait(0);
      if (event.kind == WatchEvent::Kind::kTimeout) return true;
      if (!Take(event)) return false;
    }
    return true;
  }

  // A new SigFile or Sig2File is written at once, as at the start, and watched instead
  // of the old one. A store that went wrong may be usable again; otherwise a change
  // waits for a reader.
  void StoreChanged() {
    if (failing_) NoteRead();
    StoreSetup setup;
    // A store that cannot be read now is reported by the next rotation.
    if (ReadStoreSetup(platform_, location_, &setup)) return;
    std::vector<std::string> targets = TargetsToKeepFresh(setup.settings);
    if (targets == targets_ || targets.empty()) return;
    for (const std::string& old : targets_) {
      if (!std::count(targets.begin(), targets.end(), old)) Unwatch(old);
    }
    for (const std::string& target : targets) {
      if (!std::count(targets_.begin(), targets_.end(), target)) WatchReadsOf(target);
    }
    targets_ = std::move(targets);
    RotateSoon();
  }

  void Unwatch(const std::string& path) {
    watcher_.Forget(path);
    lost_.erase(path);
  }

  void WatchReadsOf(const std::string& path) {
    const int code = watcher_.WatchReads(path);
    if (code == result_code::kPathNotFound) Lose(path);
  }

  // A folder removed, or moved away, may come back, as when it is restored from a
  // backup: until then it is looked for now and then. One note for all that one
  // removal takes.
  void Lose(const std::string& path) {
    watcher_.Forget(path);
    if (lost_.empty()) watcher_.Note(FolderGoneNote(path));
    if (!lost_.insert(path).second) return;
    if (retry_due_ == kNever) retry_due_ = watcher_.Now() + pace_.retry;
  }

  // Returns false when the store's folder came back to a watcher started meanwhile.
  bool WatchAgainWhenDue() {
    if (watcher_.Now() < retry_due_) return true;
    retry_due_ = kNever;
    // The store's folder first: it is the working directory, which relative names of
    // signature files lead into once it is entered again.
    if (lost_.count(store_path_) && watcher_.WatchChanges(store_path_) == 0) {
      lost_.erase(store_path_);
      if (watcher_.EnterDirectoryOf(store_path_) == result_code::kLockViolation) {
        watcher_.Note(WatcherTookOverNote());
        return false;
      }
      RotateSoon();
    }
    const size_t lost = lost_.size();
    std::erase_if(lost_, [&](const std::string& path) {
      if (path == store_path_) return false;  // still gone
      const int code = watcher_.WatchReads(path);
      return code == 0 || code == result_code::kNotSupported;
    });
    if (lost_.size() < lost) RotateSoon();
    if (!lost_.empty()) retry_due_ = watcher_.Now() + pace_.retry;
    return true;
  }

  // A new signature is due once reads have been quiet a while, and never sooner than
  // the spacing allows.
  void NoteRead() {
    const int64_t now = watcher_.Now();
    if (read_due_ == kNever) first_read_ = now;
    read_due_ = std::max(std::min(now + pace_.quiet, first_read_ + pace_.longest_wait),
                         last_written_ + pace_.spacing);
  }

  // A file that may hold no signature yet gets one as soon as the spacing allows.
  void RotateSoon() {
    if (read_due_ == kNever) first_read_ = watcher_.Now();
    read_due_ = std::min(read_due_, std::max(watcher_.Now(), last_written_ + pace_.spacing));
  }

  void RotateWhenDue() {
    const int64_t now = watcher_.Now();
    if (now < read_due_ && now < next_timed_) return;
    // A folder that is back is watched, and entered, before anything is written into it.
    if (!lost_.empty()) {
      retry_due_ = now;
      WatchAgainWhenDue();
    }
    read_due_ = kNever;
    if (every_ > 0) next_timed_ = now + every_;
    if (auto failure = Rotate()) {
      if (!failing_)
        platform_.ShowMessage(RotatorCaption(), MessageText(*failure), MessageStyle::kWarning);
      failing_ = true;
    } else {
      failing_ = false;
    }
  }

  // Writes the next signature from the store as it is now.
  std::optional<RunFailure> Rotate() {
    StoreSetup setup;
    if (auto failure = ReadStoreSetup(platform_, location_, &setup)) {
      last_written_ = watcher_.Now();
      return failure;
    }
    return Rotate(setup);
  }

  // Writes the next signature from the store as `setup` found it. The entry is given
  // out only once both files hold it, and only from the store it was drawn from: a
  // store replaced meanwhile is drawn from again.
  std::optional<RunFailure> Rotate(const StoreSetup& setup) {
    last_written_ = watcher_.Now();
    // The start writes what a run writes; from then on, only the files kept fresh.
    const bool ordinary_files_only = started_;
    started_ = true;
    std::optional<RunFailure> failure;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if ((failure = UpdateEntries(setup))) return failure;
      bool store_replaced = false;
      if (Passing().empty()) {
        // The filter leaves no entry at all: the header alone, as --print writes it.
        failure =
            WriteSignatureFiles(platform_, setup, 0, &memo_, ordinary_files_only, entries_of_,
                                &store_replaced, [](const ClockReading&) { return int64_t{0}; });
        if (!store_replaced) return failure;
        entries_of_.reset();
        continue;
      }
      const ClockReading clock = platform_.TimeOfDay();
      const size_t drawn =
          round_.Draw(*index_, Passing(), [&](uint32_t bound) { return DrawBelow(clock, bound); });
      failure = WriteSignatureFiles(platform_, setup, static_cast<int64_t>(drawn) + 1, &memo_,
                                    ordinary_files_only, entries_of_, &store_replaced);
      if (!store_replaced) {
        if (!failure) round_.Commit(*index_, Passing(), drawn);
        return failure;
      }
      entries_of_.reset();
    }
    return failure;
  }

  // Learns the store's entries anew unless it is the same file, unchanged.
  std::optional<RunFailure> UpdateEntries(const StoreSetup& setup) {
    PendingResult result;
    TextReader store(OpenStoreFile(platform_, setup.store_path, result), &result);
    if (auto failure = CheckStoreOpen(result)) return failure;
    const std::optional<FileIdentity> identity = store.Identity();
    if (identity && entries_of_ == identity) return std::nullopt;
    entries_of_.reset();
    // The old store's entries go first, so that a large store is never held twice.
    index_.reset();
    keys_ = std::vector<uint64_t>();
    passing_ = std::vector<size_t>();
    std::optional<RunFailure> failure = options_.filter.empty()
                                            ? LearnKeys(store, result, setup)
                                            : LearnCatalog(store, result, setup);
    if (failure) return failure;
    index_.emplace(keys_);
    entries_of_ = identity;
    return std::nullopt;
  }

  // Without a filter every entry passes, and the round needs nothing but their keys.
  std::optional<RunFailure> LearnKeys(TextReader& store, PendingResult& result,
                                      const StoreSetup& setup) {
    std::optional<std::vector<uint64_t>> keys = DrawableEntryKeys(store, setup.settings.sigs);
    if (auto failure = CheckStoreOpen(result)) return failure;
    if (!keys) return RunFailure{RunFailure::Kind::kNoBody};
    keys_ = std::move(*keys);
    all_pass_ = true;
    return std::nullopt;
  }

  std::optional<RunFailure> LearnCatalog(TextReader& store, PendingResult& result,
                                         const StoreSetup& setup) {
    std::optional<EntryCatalog> catalog = ReadEntryCatalog(store, setup.settings.sigs);
    if (auto failure = CheckStoreOpen(result)) return failure;
    if (!catalog) return RunFailure{RunFailure::Kind::kNoBody};
    FilteredEntries filtered = FilterEntries(*catalog, options_.filter, setup.settings.rev);
    keys_ = std::move(catalog->keys);
    NoteWhatTheFilterGaveUp(FilterNotes(options_.filter, filtered));
    passing_ = std::move(filtered.passing);
    all_pass_ = false;
    return std::nullopt;
  }

  PassingEntries Passing() const {
    return all_pass_ ? PassingEntries::All(keys_.size()) : PassingEntries(passing_);
  }

  // What the filter had to give up, said once for as long as the store makes it so.
  void NoteWhatTheFilterGaveUp(std::vector<std::string> notes) {
    if (notes == filter_notes_) return;
    for (const std::string& note : notes) watcher_.Note(note);
    filter_notes_ = std::move(notes);
  }

  Platform& platform_;
  Watcher& watcher_;
  const WatchOptions options_;
  const WatchPace pace_;
  // Known at the start: the working directory may be removed and made anew.
  const StoreLocation location_;
  const std::string store_path_;
  std::vector<std::string> targets_;  // the signature files watched for reads
  std::set<std::string> left_out_;    // the names noted as left out
  std::set<std::string> lost_;        // watched names whose folder is gone
  bool reads_reported_ = true;
  int64_t every_ = 0;
  int64_t read_due_ = kNever;
  int64_t first_read_ = 0;  // of those waiting for a new signature
  int64_t next_timed_ = kNever;
  int64_t retry_due_ = kNever;  // when the lost names are looked for again
  int64_t last_written_ = 0;
  bool failing_ = false;
  bool started_ = false;           // once the start's signatures were attempted
  SavedRound round_;               // shared with plumo --print through the store's .seen file
  std::vector<uint64_t> keys_;     // of the store's drawable entries
  std::optional<KeyIndex> index_;  // of keys_, while they are known
  std::vector<size_t> passing_;    // those the filter lets through, into keys_, unless all pass
  bool all_pass_ = false;
  std::vector<std::string> filter_notes_;  // said last
  // The store whose entries the round knows, as it was when its identity was taken;
  // none while they are unknown, or where the system cannot tell it (never reused).
  std::optional<FileIdentity> entries_of_;
  std::optional<BodyMemo> memo_;
};

}  // namespace

int RunWatcher(Platform& platform, const WatchOptions& options, const WatchPace& pace) {
  const std::optional<StoreLocation> location = LocateStore(platform, options.store);
  auto show = [&](const std::string& text) {
    platform.ShowMessage(RotatorCaption(), text, MessageStyle::kWarning);
    return 1;
  };
  if (!location) return show(MessageText(RunFailure{RunFailure::Kind::kStoreMissing}));
  const std::string* store_path = &location->path;
  if (options.stop) {
    int64_t watcher_pid = 0;
    const int code = platform.StopWatcher(*store_path, &watcher_pid);
    if (code == 0) return 0;
    if (code == result_code::kFileNotFound) return show(NoWatcherText());
    if (code == result_code::kNoAnswer) return show(WatcherNotAnsweringText(watcher_pid));
    if (code == result_code::kAccessDenied) return show(ForeignWatcherText());
    return show(MessageText(RunFailure{RunFailure::Kind::kIoError, code}));
  }
  int code = 0;
  std::unique_ptr<Watcher> watcher = platform.StartWatcher(*store_path, &code);
  if (!watcher) {
    if (code == result_code::kLockViolation) return show(WatcherRunningText());
    return show(WatchSetupText(code));
  }
  return WatchSession(platform, *watcher, options, pace, *location).Run();
}

}  // namespace plumo
