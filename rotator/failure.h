#ifndef PLUMO_ROTATOR_FAILURE_H_
#define PLUMO_ROTATOR_FAILURE_H_

#include <optional>
#include <string>

#include "store/pending_result.h"

namespace plumo {

// What ends a rotator run early, with the message it shows.
struct Failure {
  enum class Kind {
    kStoreMissing,
    kIoError,
    kWriteFailure,
    kNoBody,
    kMailClientNotStarted,
  };
  Kind kind;
  int code = 0;  // for kIoError

  bool operator==(const Failure&) const = default;
};

// Examines the pending result after an output is created: 0 and 103 go on, 3 is a
// write failure, any other code an I/O error.
std::optional<Failure> CheckOutputOpen(PendingResult& result);
// The same rule for the code of one operation.
std::optional<Failure> FailureOfResult(int code);

std::string RotatorCaption();
// Lines are separated by a single CR.
std::string MessageText(const Failure& failure);

}  // namespace plumo

#endif  // PLUMO_ROTATOR_FAILURE_H_
