/*
 * Passes file and platform calls to a target object, in two layers. The template covers the file
 * calls for whichever interface it derives from, and ForwardingPlatform adds the remaining
 * Platform calls on top of it. Each layer keeps its own reference to the same target, which has to
 * outlive the forwarder. Control goes one way: a call the target makes on itself never reaches an
 * override in a double.
 */
#ifndef PLUMO_PLATFORM_FORWARDING_PLATFORM_H_
#define PLUMO_PLATFORM_FORWARDING_PLATFORM_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace plumo {

// The file calls of `Interface` (FileSystem, or Platform, which is one), each passed on
// to `target`. A double that changes a few calls derives from ForwardingFileSystem or
// ForwardingPlatform and overrides only those; a new call is added here once.
template <typename Interface>
class FileSystemForwarding : public Interface {
 public:
  // Takes a FileSystem even when `Interface` is Platform, because the file calls need no more than
  // that; a Platform converts to it implicitly.
  explicit FileSystemForwarding(FileSystem& target) : files_(target) {}

  std::optional<std::string> WorkingDirectory() override { return files_.WorkingDirectory(); }
  char PathSeparator() const override { return files_.PathSeparator(); }
  std::string_view LineEnd() const override { return files_.LineEnd(); }
  bool IsAbsolute(const std::string& path) const override { return files_.IsAbsolute(path); }
  bool IsOrdinaryFile(const std::string& path) override { return files_.IsOrdinaryFile(path); }
  FileSystem::Kind KindOf(const std::string& path) override { return files_.KindOf(path); }
  std::optional<FileIdentity> IdentityOf(const std::string& path) override {
    return files_.IdentityOf(path);
  }
  // `code` goes on as the same pointer, so the target writes the caller's variable directly. The
  // returned File is the target's own: a double that wants to change reads has to wrap it, as
  // overriding this call only changes the opening.
  std::unique_ptr<File> OpenForReading(const std::string& path, int* code) override {
    return files_.OpenForReading(path, code);
  }
  std::unique_ptr<File> Create(const std::string& path, int* code) override {
    return files_.Create(path, code);
  }
  std::unique_ptr<File> StandardOutput() override { return files_.StandardOutput(); }
  // A double that overrides this call and fills `replacement` itself usually has to override
  // Replace as well, because Replace otherwise hands that value to the target, which did not make
  // it.
  std::unique_ptr<File> CreateBeside(const std::string& path, Placement placement,
                                     Replacement* replacement, int* code) override {
    return files_.CreateBeside(path, placement, replacement, code);
  }
  int Replace(const Replacement& replacement) override { return files_.Replace(replacement); }
  std::vector<Leftover> LeftoversOf(const std::string& path) override {
    return files_.LeftoversOf(path);
  }
  // Goes to the target's own LeftoversOfEach and not through LeftoversOf above. A double that
  // overrides only LeftoversOf therefore leaves the answers for a list of paths unchanged.
  std::vector<Leftover> LeftoversOfEach(const std::vector<std::string>& paths) override {
    return files_.LeftoversOfEach(paths);
  }
  int AddName(const std::string& path, const std::string& new_name) override {
    return files_.AddName(path, new_name);
  }
  void Remove(const std::string& path) override { files_.Remove(path); }
  int MakeDirectory(const std::string& path) override { return files_.MakeDirectory(path); }
  int ListDirectory(const std::string& path, size_t most,
                    std::vector<std::string>* names) override {
    return files_.ListDirectory(path, most, names);
  }
  std::optional<std::string> ResolvedPath(const std::string& path) override {
    return files_.ResolvedPath(path);
  }
  bool OwnedByThisUser(const std::string& path) override { return files_.OwnedByThisUser(path); }

 private:
  FileSystem& files_;
};

using ForwardingFileSystem = FileSystemForwarding<FileSystem>;

// A Platform whose every call is passed on to `target`.
class ForwardingPlatform : public FileSystemForwarding<Platform> {
 public:
  // The one target is given twice: the base sees it as a FileSystem, this class as a Platform.
  // Both have to be the same object, or file calls and platform calls would describe different
  // systems.
  explicit ForwardingPlatform(Platform& target)
      : FileSystemForwarding<Platform>(target), target_(target) {}

  ClockReading TimeOfDay() override { return target_.TimeOfDay(); }
  void ShowMessage(std::string_view caption, std::string_view text, MessageStyle style) override {
    target_.ShowMessage(caption, text, style);
  }
  // Independent of StandardOutput in the base: a double that supplies its own output there has to
  // override this too if the two are to agree.
  bool HasStandardOutput() override { return target_.HasStandardOutput(); }
  bool WriteStandardError(std::string_view text) override {
    return target_.WriteStandardError(text);
  }
  bool StartMailClient(const std::string& mail_client) override {
    return target_.StartMailClient(mail_client);
  }
  // Asked separately from StartMailClient, so overriding one does not change the answer of the
  // other.
  bool CanStart(const std::string& mail_client, const std::string& directory) override {
    return target_.CanStart(mail_client, directory);
  }
  std::optional<std::string> ProgramOnPath(std::string_view name) override {
    return target_.ProgramOnPath(name);
  }
  std::unique_ptr<StartedProgram> StartOnItsOwn(const std::string& program,
                                                const std::vector<std::string>& arguments,
                                                int* code) override {
    return target_.StartOnItsOwn(program, arguments, code);
  }
  std::optional<std::string> SiblingProgram(std::string_view name) override {
    return target_.SiblingProgram(name);
  }
  std::optional<std::string> StartupFolder() override { return target_.StartupFolder(); }
  int MakeStartupShortcut(const std::string& name, const Shortcut& shortcut) override {
    return target_.MakeStartupShortcut(name, shortcut);
  }
  std::optional<Shortcut> ReadShortcut(const std::string& path) override {
    return target_.ReadShortcut(path);
  }
  std::string LocalTimeOf(int64_t modified) override { return target_.LocalTimeOf(modified); }
  bool OpenInBrowser(const std::string& path, std::string* reason) override {
    return target_.OpenInBrowser(path, reason);
  }
  std::unique_ptr<PrivateFile> CreatePrivateFile(std::string_view suffix, std::string_view content,
                                                 int* code) override {
    return target_.CreatePrivateFile(suffix, content, code);
  }
  std::optional<std::string> HomeStore() override { return target_.HomeStore(); }
  std::unique_ptr<WriterLock> TryLockWriters(const std::string& path, int* code) override {
    return target_.TryLockWriters(path, code);
  }
  // A double that overrides this skips only the pauses asked for through this object. Waiting that
  // the target does inside another call, for instance within the `milliseconds` given to
  // TryLockRound, is not affected.
  void Pause(int milliseconds) override { target_.Pause(milliseconds); }
  std::unique_ptr<RoundLock> TryLockRound(const std::string& path, int milliseconds,
                                          int* code) override {
    return target_.TryLockRound(path, milliseconds, code);
  }
  std::unique_ptr<Watcher> StartWatcher(const std::string& store_path, int* code) override {
    return target_.StartWatcher(store_path, code);
  }
  int StopWatcher(const std::string& store_path, int64_t* watcher_pid) override {
    return target_.StopWatcher(store_path, watcher_pid);
  }
  bool WatcherRuns(const std::string& store_path) override {
    return target_.WatcherRuns(store_path);
  }
  // The function arrives by value and is not used again here, so it is moved on, which spares a
  // copy of whatever it captures.
  std::unique_ptr<ShutdownHandling> HandleShutdown(std::function<void()> request) override {
    return target_.HandleShutdown(std::move(request));
  }
  bool LoopbackPeerIsThisUser(uintptr_t socket, std::string* reason) override {
    return target_.LoopbackPeerIsThisUser(socket, reason);
  }

 private:
  // Needed beside the base's reference, which is private and typed as FileSystem, so the Platform
  // calls could not be made through it.
  Platform& target_;
};

}  // namespace plumo

#endif  // PLUMO_PLATFORM_FORWARDING_PLATFORM_H_
