#include "rotator/messages.h"

#include "platform/result_codes.h"
#include "product/messages.h"
#include "product/product.h"

namespace plumo {

std::string RotatorCaption() {
  return "Plumo " + std::string(kProductVersion) + " " + std::string(kCopyrightNotice);
}

std::string MessageText(const Failure& failure) {
  switch (failure.kind) {
    case Failure::Kind::kStoreMissing:
      return "Plumo.ini was not found!\rSee Plumo Help!";
    case Failure::Kind::kIoError:
      return IoErrorText(failure.code) + "\rPlease report this to " + std::string(kSupportAddress) +
             ".";
    case Failure::Kind::kWriteFailure:
      return "Could not write signature file!\rSee Plumo Help!";
    case Failure::Kind::kNoBody:
      return "Plumo.ini has no [Body] section!\rSee Plumo Help!";
    case Failure::Kind::kMailClientNotStarted:
      return "Could not start the mail client!\rSee Plumo Help!";
  }
  return {};
}

std::string WatcherRunningText() {
  return "A watcher already keeps this store's signatures fresh.\rStop it with plumo --watch "
         "--stop.";
}

std::string NoWatcherText() { return "No watcher runs for this store."; }

std::string WatcherNotAnsweringText(int64_t pid) {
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
  return MessageText(Failure{Failure::Kind::kIoError, code});
}

std::string NothingToWatchText() {
  return "SigFile and Sig2File name no file to keep fresh!\rSee Plumo Help!";
}

std::string BadIntervalText() { return "--every needs a whole number of seconds, 1 or more."; }

std::string LeftOutNote(const std::string& path) {
  return path + " is no ordinary file: plumo --watch leaves it out.";
}

std::string FolderGoneNote(const std::string& path) {
  return "The folder of " + path + " is gone: plumo --watch goes on once it is back.";
}

}  // namespace plumo
