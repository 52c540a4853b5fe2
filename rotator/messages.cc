#include "rotator/messages.h"

#include "product/messages.h"
#include "product/product.h"
#include "rotator/rotator_options.h"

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

namespace {

// A leading ~ is the shell's; plumo takes the value as it stands.
std::string TildeNote(const std::string& value, std::string_view key) {
  if (!value.starts_with('~')) return "";
  return std::string(key) +
         " begins with ~, which is not expanded inside Plumo.ini: give the whole path, such "
         "as /home/ada/.signature for ~/.signature.\n";
}

}  // namespace

std::string FailureHint(const Failure& failure) {
  switch (failure.kind) {
    case Failure::Kind::kStoreMissing:
      return (failure.path.empty() ? "" : "plumo looked for it in " + failure.path + ".\n") +
             "Make a store with 'plumo-edit init', or start plumo in your store's folder (for "
             "instance ~/.plumo, or %APPDATA%\\Plumo on Windows).\n";
    case Failure::Kind::kWriteFailure:
      if (failure.path.empty()) return "";
      return "The signature file: " + failure.path + "\n" + TildeNote(failure.path, "Its name");
    case Failure::Kind::kMailClientNotStarted:
      if (failure.path.empty()) return "";
      return "The mail client: " + failure.path + "\n" + TildeNote(failure.path, "MailClient");
    case Failure::Kind::kIoError:
    case Failure::Kind::kNoBody:
      return "";
  }
  return "";
}

std::string WatcherRunningText() {
  return "A watcher already keeps this store's signatures fresh.\rStop it with plumo --watch --stop.";
}

std::string NoWatcherText() { return "No watcher runs for this store."; }

std::string NothingToWatchText() {
  return "SigFile and Sig2File name no file to keep fresh!\rSee Plumo Help!";
}

std::string BadIntervalText() {
  return "--every needs a whole number of seconds, from 1 to " + std::to_string(kLongestInterval) +
         " (366 days).";
}

std::string UnknownOptionText(std::string_view word, std::string_view meant) {
  std::string text = "unknown option " + std::string(word);
  if (!meant.empty()) text += "; did you mean " + std::string(meant) + "?";
  return text;
}

std::string NeedsWatchText(std::string_view option) {
  return std::string(option) + " works only with --watch";
}

std::string TakesNoValueText(std::string_view option) {
  return std::string(option) + " takes no value";
}

std::string LeftOutNote(const std::string& path) {
  return path + " is no ordinary file: plumo --watch leaves it out.";
}

}  // namespace plumo
