/*
 * Starts and stops the background watcher of a store and reads back the signature it last wrote.
 * Each public function first makes the store's path absolute, since the platform's watcher calls
 * take that path and a relative signature file name is resolved against its folder. Starting rests
 * on the store's mark, not on the new process: success means that the mark is taken, whoever holds
 * it.
 */
#include "edits/watcher_control.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/result_codes.h"
#include "store/files_settings.h"
#include "store/path.h"

namespace plumo {

namespace {

constexpr int kPollMs = 50;

// A [Files] name as plumo --store reads it: a relative one from the store's folder.
std::string FromStoreFolder(Platform& platform, const std::string& store, const std::string& name) {
  // With the store /home/ada/mail/Plumo.ini, the name sig.txt becomes /home/ada/mail/sig.txt,
  // whatever the working directory is.
  if (platform.IsAbsolute(name)) return name;
  return JoinPath(DirectoryOf(store, platform.PathSeparator()), name, platform.PathSeparator());
}

// Up to kLastSignatureLines lines of the file, kLastSignatureBytes at most, read in pieces.
std::optional<std::string> FirstLines(Platform& platform, const std::string& path) {
  int code = 0;
  std::unique_ptr<File> file = platform.OpenForReading(path, &code);
  if (!file) return std::nullopt;
  std::string text;
  char piece[512];
  int lines = 0;
  while (text.size() < kLastSignatureBytes && lines < kLastSignatureLines) {
    // Asking for no more than what is left keeps the text within the byte limit: a file that is
    // one long line stops at 2048 bytes.
    const size_t wanted = std::min(sizeof piece, kLastSignatureBytes - text.size());
    const std::ptrdiff_t got = file->Read(piece, wanted, &code);
    // A failed read drops what was gathered, so the caller goes on to the next file instead of
    // showing half a text.
    if (got < 0) {
      file->Close();
      return std::nullopt;
    }
    if (got == 0) break;
    // Counts line ends byte by byte, so that what a piece holds after the sixth line is left out.
    for (std::ptrdiff_t i = 0; i < got && lines < kLastSignatureLines; ++i) {
      text += piece[i];
      if (piece[i] == '\n') ++lines;
    }
  }
  file->Close();
  return text;
}

}  // namespace

std::string AbsoluteStorePath(Platform& platform, const std::string& store) {
  if (platform.IsAbsolute(store)) return store;
  std::optional<std::string> here = platform.WorkingDirectory();
  return here ? JoinPath(*here, store, platform.PathSeparator()) : store;
}

std::optional<EditFailure> StartStoreWatcher(Platform& platform, const std::string& store) {
  const std::string path = AbsoluteStorePath(platform, store);
  if (platform.WatcherRuns(path)) return EditFailure(message::WatcherRunsAlready());
  std::optional<std::string> plumo = platform.SiblingProgram("plumo");
  if (!plumo) return EditFailure(message::WatcherProgramMissing());
  int code = 0;
  std::unique_ptr<StartedProgram> watcher =
      platform.StartOnItsOwn(*plumo, {*plumo, "--watch", "--store", path}, &code);
  if (!watcher) return EditFailure(message::WatcherNotStarted(*plumo, code));
  // Counts the pauses, not the clock: with 50 ms each, the mark is looked for 101 times around 100
  // pauses before it gives up at 5000.
  for (int waited = 0;; waited += kPollMs) {
    if (platform.WatcherRuns(path)) return std::nullopt;
    // Another watcher may have taken the mark meanwhile; this one then ends at once.
    if (std::optional<int> status = watcher->ExitStatus()) {
      // The mark may have been taken between the look above and the exit, so it is asked again
      // before the exit counts as a failure.
      if (platform.WatcherRuns(path)) return std::nullopt;
      return EditFailure(message::WatcherEndedAtOnce(*status));
    }
    if (waited >= kWatcherStartPatienceMs) {
      return EditFailure(message::WatcherNotUp(kWatcherStartPatienceMs / 1000));
    }
    platform.Pause(kPollMs);
  }
}

std::optional<EditFailure> StopStoreWatcher(Platform& platform, const std::string& store) {
  int64_t pid = 0;
  switch (const int code = platform.StopWatcher(AbsoluteStorePath(platform, store), &pid)) {
    case 0:
      return std::nullopt;
    case result_code::kFileNotFound:
      return EditFailure(message::NoWatcherRuns());
    case result_code::kNoAnswer:
      return EditFailure(message::WatcherNotAnswering(pid));
    case result_code::kAccessDenied:
      return EditFailure(message::ForeignWatcher());
    default:
      return EditFailure(message::WatcherNotStopped(code));
  }
}

std::optional<LastSignature> ReadLastSignature(Platform& platform, const std::string& store) {
  const std::string path = AbsoluteStorePath(platform, store);
  int failure = 0;
  FilesSettings settings = ReadFilesSettings(platform, path, &failure);
  if (failure) return std::nullopt;
  // The order decides: Sig2File is tried only when SigFile is empty, absent, no ordinary file or
  // unreadable.
  for (const std::string& name : {settings.sig_file, settings.sig2_file}) {
    if (name.empty()) continue;
    const std::string file = FromStoreFolder(platform, path, name);
    std::optional<FileIdentity> identity = platform.IdentityOf(file);
    if (!identity || !platform.IsOrdinaryFile(file)) continue;
    std::optional<std::string> text = FirstLines(platform, file);
    if (!text) continue;
    return LastSignature{file, platform.LocalTimeOf(identity->modified), *text};
  }
  return std::nullopt;
}

}  // namespace plumo
