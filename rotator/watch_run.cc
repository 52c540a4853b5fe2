#include "rotator/watch_run.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/result_codes.h"
#include "rotator/messages.h"
#include "rotator/signature_files.h"
#include "signature/entry_keys.h"
#include "signature/entry_round.h"
#include "signature/random_draw.h"
#include "store/path.h"

namespace plumo {

namespace {

constexpr int64_t kNever = INT64_MAX;

class WatchSession {
 public:
  WatchSession(Platform& platform, Watcher& watcher, const WatchOptions& options,
               const WatchPace& pace)
      : platform_(platform), watcher_(watcher), options_(options), pace_(pace) {}

  int Run() {
    StoreSetup setup;
    if (auto failure = ReadStoreSetup(platform_, &setup)) return Refuse(MessageText(*failure));
    const std::vector<std::string> targets = TargetsToKeepFresh(setup.settings);
    if (targets.empty()) return Refuse(NothingToWatchText());
    if (auto failure = Rotate(setup)) return Refuse(MessageText(*failure));
    if (int code = WatchFiles(setup.store_path, targets)) return Refuse(WatchSetupText(code));
    Loop();
    return 0;
  }

 private:
  int Refuse(const std::string& text) {
    platform_.ShowMessage(RotatorCaption(), text, MessageStyle::kWarning);
    return 1;
  }

  // The signature files named now that are ordinary files or do not exist yet; the
  // others are left out, with a note. Standard output has no reader to wait for.
  std::vector<std::string> TargetsToKeepFresh(const FilesSettings& settings) {
    std::vector<std::string> targets;
    for (const std::string& name : {settings.sig_file, settings.sig2_file}) {
      if (name.empty() || std::count(targets.begin(), targets.end(), name)) continue;
      if (platform_.KindOf(name) == FileSystem::Kind::kOther) {
        watcher_.Note(LeftOutNote(name));
        continue;
      }
      targets.push_back(name);
    }
    return targets;
  }

  // Returns 0 or the result code of a watch that could not be set up.
  int WatchFiles(const std::string& store_path, const std::vector<std::string>& targets) {
    for (const std::string& target : targets) {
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
    return watcher_.WatchChanges(store_path);
  }

  void Loop() {
    for (;;) {
      const int64_t due = std::min(read_due_, next_timed_);
      const int64_t now = watcher_.Now();
      const WatchEvent event = watcher_.Wait(due == kNever ? -1 : std::max<int64_t>(due - now, 0));
      switch (event.kind) {
        case WatchEvent::Kind::kStop:
          return;
        case WatchEvent::Kind::kRead:
          NoteRead();
          break;
        case WatchEvent::Kind::kChange:
          // A store that went wrong may be usable again; a good one waits for a reader.
          if (failing_) NoteRead();
          break;
        case WatchEvent::Kind::kTimeout:
          break;
      }
      RotateWhenDue();
    }
  }

  // A new signature is due once reads have been quiet a while, and never sooner than
  // the spacing allows.
  void NoteRead() {
    const int64_t now = watcher_.Now();
    if (read_due_ == kNever) first_read_ = now;
    read_due_ = std::max(std::min(now + pace_.quiet, first_read_ + pace_.longest_wait),
                         last_written_ + pace_.spacing);
  }

  void RotateWhenDue() {
    const int64_t now = watcher_.Now();
    if (now < read_due_ && now < next_timed_) return;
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
  std::optional<Failure> Rotate() {
    StoreSetup setup;
    if (auto failure = ReadStoreSetup(platform_, &setup)) {
      last_written_ = watcher_.Now();
      return failure;
    }
    return Rotate(setup);
  }

  // Writes the next signature from the store as `setup` found it.
  std::optional<Failure> Rotate(const StoreSetup& setup) {
    last_written_ = watcher_.Now();
    if (auto failure = UpdateEntries(setup)) return failure;
    const ClockReading clock = platform_.TimeOfDay();
    const std::optional<size_t> pick =
        round_.Next([&](uint32_t bound) { return DrawBelow(clock, bound); });
    // The start writes what a run writes; from then on, only the files kept fresh.
    const bool ordinary_files_only = started_;
    started_ = true;
    return WriteSignatureFiles(platform_, setup, static_cast<int64_t>(*pick) + 1, &memo_,
                               ordinary_files_only);
  }

  // Learns the store's entries anew unless it is the same file, unchanged.
  std::optional<Failure> UpdateEntries(const StoreSetup& setup) {
    PendingResult result;
    TextReader store(OpenStoreFile(platform_, setup.store_path, result), &result);
    if (auto failure = CheckStoreOpen(result)) return failure;
    const std::optional<FileIdentity> identity = store.Identity();
    if (identity && entries_of_ == identity) return std::nullopt;
    entries_of_.reset();
    std::optional<std::vector<uint64_t>> keys = DrawableEntryKeys(store, setup.settings.sigs);
    if (auto failure = CheckStoreOpen(result)) return failure;
    if (!keys) return Failure{Failure::Kind::kNoBody};
    round_.Update(*keys);
    entries_of_ = identity;
    return std::nullopt;
  }

  Platform& platform_;
  Watcher& watcher_;
  const WatchOptions options_;
  const WatchPace pace_;
  bool reads_reported_ = true;
  int64_t every_ = 0;
  int64_t read_due_ = kNever;
  int64_t first_read_ = 0;  // of those waiting for a new signature
  int64_t next_timed_ = kNever;
  int64_t last_written_ = 0;
  bool failing_ = false;
  bool started_ = false;  // once the start's signatures were attempted
  EntryRound round_;
  // The store whose entries the round knows, as it was when its identity was taken;
  // none while they are unknown, or where the system cannot tell it (never reused).
  std::optional<FileIdentity> entries_of_;
  std::optional<BodyMemo> memo_;
};

}  // namespace

int RunWatcher(Platform& platform, const WatchOptions& options, const WatchPace& pace) {
  const std::optional<std::string> store_path = StorePathInWorkingDirectory(platform);
  auto show = [&](const std::string& text) {
    platform.ShowMessage(RotatorCaption(), text, MessageStyle::kWarning);
    return 1;
  };
  if (!store_path) return show(MessageText(Failure{Failure::Kind::kStoreMissing}));
  if (options.stop) {
    int64_t watcher_pid = 0;
    const int code = platform.StopWatcher(*store_path, &watcher_pid);
    if (code == 0) return 0;
    if (code == result_code::kFileNotFound) return show(NoWatcherText());
    if (code == result_code::kNoAnswer) return show(WatcherNotAnsweringText(watcher_pid));
    if (code == result_code::kAccessDenied) return show(ForeignWatcherText());
    return show(MessageText(Failure{Failure::Kind::kIoError, code}));
  }
  int code = 0;
  std::unique_ptr<Watcher> watcher = platform.StartWatcher(*store_path, &code);
  if (!watcher) {
    if (code == result_code::kLockViolation) return show(WatcherRunningText());
    return show(WatchSetupText(code));
  }
  return WatchSession(platform, *watcher, options, pace).Run();
}

}  // namespace plumo
