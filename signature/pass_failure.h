#ifndef PLUMO_SIGNATURE_PASS_FAILURE_H_
#define PLUMO_SIGNATURE_PASS_FAILURE_H_

#include <optional>
#include <string>

#include "store/pending_result.h"

namespace plumo {

// What ends a rotator run early. A signature pass ends with the three kinds that writing
// the signature can give; plumo's run adds the others. rotator/messages.h has the texts.
struct PassFailure {
  enum class Kind {
    kStoreMissing,
    kIoError,
    kWriteFailure,
    kNoBody,
    kMailClientNotStarted,
  };
  Kind kind;
  int code = 0;  // for kIoError
  // What it is about, where known: the folder searched for the store, the signature
  // file, the mail client. Said on standard error only.
  std::string path = {};

  bool operator==(const PassFailure&) const = default;
};

// Examines the pending result, as the pass does after each output is created and after
// the copies: 0 and 103 go on, 3 is a write failure, any other code an I/O error.
std::optional<PassFailure> ExamineResult(PendingResult& result);
// The same rule for the code of one operation.
std::optional<PassFailure> FailureOfResult(int code);

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_PASS_FAILURE_H_
