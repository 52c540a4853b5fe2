#ifndef PLUMO_HOST_ROUND_ONLY_PLATFORM_H_
#define PLUMO_HOST_ROUND_ONLY_PLATFORM_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/forwarding_platform.h"

namespace plumo {

// The platform as the host lends it to a draw for the store `store`, a path the add-on
// named. It reads whatever the user may, since the user could read it anyway; but it
// writes only the round's state file beside that store (SeenFileOf) and the new file
// that replaces it, and takes the round's lock, so that no request can make the host change the
// store or write anywhere else. It shows no dialog (a message goes to standard error), starts
// nothing, and its standard output, which carries the protocol's frames, takes nothing.
class RoundOnlyPlatform final : public ForwardingPlatform {
 public:
  RoundOnlyPlatform(Platform& target, const std::string& store);

  std::unique_ptr<File> Create(const std::string& path, int* code) override;
  std::unique_ptr<File> CreateBeside(const std::string& path, Placement placement,
                                     Replacement* replacement, int* code) override;
  int Replace(const Replacement& replacement) override;
  // The state file's own leftovers, which a killed draw left, may be removed as well.
  std::vector<Leftover> LeftoversOf(const std::string& path) override;
  std::vector<Leftover> LeftoversOfEach(const std::vector<std::string>& paths) override;
  void Remove(const std::string& path) override;
  int AddName(const std::string&, const std::string&) override { return kRefused; }
  int MakeDirectory(const std::string&) override { return kRefused; }
  std::unique_ptr<File> StandardOutput() override;
  bool HasStandardOutput() override { return false; }

  // The round's lock of the store alone; the writers' lock is for those who change it.
  std::unique_ptr<RoundLock> TryLockRound(const std::string& path, int milliseconds,
                                          int* code) override;
  std::unique_ptr<WriterLock> TryLockWriters(const std::string&, int* code) override;

  void ShowMessage(std::string_view caption, std::string_view text, MessageStyle style) override;
  bool StartMailClient(const std::string&) override { return false; }
  bool CanStart(const std::string&, const std::string&) override { return false; }
  bool OpenInBrowser(const std::string& path, std::string* reason) override;
  std::unique_ptr<PrivateFile> CreatePrivateFile(std::string_view, std::string_view,
                                                 int* code) override;
  std::unique_ptr<Watcher> StartWatcher(const std::string&, int* code) override;
  int StopWatcher(const std::string&, int64_t* watcher_pid) override;

 private:
  static constexpr int kRefused = 5;

  const std::string store_;
  const std::string seen_;
  std::map<std::string, std::string> started_;  // CreateBeside's new files: their targets
  std::set<std::string> leftovers_;             // the state file's, that LeftoversOf found
};

}  // namespace plumo

#endif  // PLUMO_HOST_ROUND_ONLY_PLATFORM_H_
