#ifndef PLUMO_EDITS_PREVIEW_H_
#define PLUMO_EDITS_PREVIEW_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "edits/messages.h"
#include "platform/forwarding_platform.h"
#include "platform/platform.h"
#include "store/filter_words.h"
#include "store/rules.h"

namespace plumo {

// The real files for reading, and memory for everything written: plumo's signature pass
// runs on it and leaves no trace on disk. Standard output is the real one.
class PreviewFileSystem final : public ForwardingFileSystem {
 public:
  explicit PreviewFileSystem(FileSystem& real) : ForwardingFileSystem(real) {}

  bool IsOrdinaryFile(const std::string& path) override;
  Kind KindOf(const std::string& path) override;
  std::unique_ptr<File> OpenForReading(const std::string& path, int* code) override;
  std::unique_ptr<File> Create(const std::string& path, int* code) override;
  std::unique_ptr<File> CreateBeside(const std::string& path, Placement placement,
                                     Replacement* replacement, int* code) override;
  int Replace(const Replacement& replacement) override;
  std::vector<Leftover> LeftoversOf(const std::string&) override { return {}; }
  std::vector<Leftover> LeftoversOfEach(const std::vector<std::string>&) override { return {}; }
  void Remove(const std::string& path) override;
  // A preview makes no file, under any name.
  int AddName(const std::string&, const std::string&) override { return 5; }

  const std::map<std::string, std::string>& written() const { return written_; }

 private:
  std::map<std::string, std::string> written_;
  int beside_counter_ = 0;
};

// Writes to standard output the signature plumo would write for entry `entry` (one
// drawn as plumo draws, seeded from `clock`, when there is none), through plumo's own
// signature pass with Rev honoured. Writes no file and starts nothing. Returns the
// message to show when it cannot.
std::optional<EditFailure> PreviewSignature(FileSystem& files, const std::string& path,
                                            std::optional<int64_t> entry,
                                            const ClockReading& clock);

// Receives each note that a preview for a message gives, a whole line.
using PreviewNotes = std::function<void(const std::string&)>;

// Writes to standard output the signature plumo --print writes for `message`: the
// store's first rule that matches it chooses (or none does, and every drawable entry
// may be drawn), its filter narrowed by `narrowing`, relaxed as the rotator relaxes it
// when no entry passes, and one entry drawn among those that pass, seeded from `clock`.
// Says which rule chose, and what was given up, through `note`. A rule of "none" writes
// nothing; a [Rules] section that cannot be read is the failure returned.
std::optional<EditFailure> PreviewForMessage(FileSystem& files, const std::string& path,
                                             const MessageContext& message,
                                             const EntryFilter& narrowing,
                                             const ClockReading& clock, const PreviewNotes& note);

}  // namespace plumo

#endif  // PLUMO_EDITS_PREVIEW_H_
