#ifndef PLUMO_EDITS_STORE_CHECK_H_
#define PLUMO_EDITS_STORE_CHECK_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "edits/messages.h"
#include "platform/platform.h"

namespace plumo {

struct Problem {
  enum class Severity {
    kNote,     // plumo works as set, in a way worth saying; no problem
    kWarning,  // plumo works, but not as the user may think
    kError,    // plumo fails, or an entry is lost to it
  };
  Severity severity = Severity::kError;
  int64_t line = 0;  // 0 when the problem is the file's, not a line's
  std::string what;
  std::string todo;
};

// Reports every problem of the store at `path` to `report`, in the order of the store;
// `directory` is where plumo would run, to find relative names from. Returns the
// message to show when the store cannot be read at all.
std::optional<EditFailure> CheckStore(Platform& platform, const std::string& path,
                                      const std::string& directory,
                                      const std::function<void(const Problem&)>& report);

// Reports the problems of the [Files] key `key`'s value alone, as CheckStore finds them:
// MailClient, SigFile and Sig2File (any case) are looked at, other keys have none here.
std::optional<EditFailure> CheckSetting(Platform& platform, const std::string& path,
                                        const std::string& directory, std::string_view key,
                                        const std::function<void(const Problem&)>& report);

}  // namespace plumo

#endif  // PLUMO_EDITS_STORE_CHECK_H_
