#ifndef PLUMO_SIGNATURE_PASS_FAILURE_H_
#define PLUMO_SIGNATURE_PASS_FAILURE_H_

#include <optional>

#include "store/pending_result.h"

namespace plumo {

// What ends a signature pass early: the kinds that writing a signature can give. Each
// program that runs a pass says it in its own words.
struct PassFailure {
  enum class Kind {
    kIoError,
    kWriteFailure,
    kNoBody,
  };
  Kind kind;
  int code = 0;  // for kIoError

  bool operator==(const PassFailure&) const = default;
};

// Examines the pending result, as the pass does after each output is created and after
// the copies: 0 and 103 go on, 3 is a write failure, any other code an I/O error.
std::optional<PassFailure> ExamineResult(PendingResult& result);
// The same rule for the code of one operation.
std::optional<PassFailure> FailureOfResult(int code);

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_PASS_FAILURE_H_
