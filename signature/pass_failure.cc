/*
 * Sorts a result code into go on, write failure or I/O error, for a pending result or a single
 * operation.
 */
#include "signature/pass_failure.h"

#include "platform/result_codes.h"

namespace plumo {

std::optional<PassFailure> ExamineResult(PendingResult& result) {
  return FailureOfResult(result.Examine());
}

std::optional<PassFailure> FailureOfResult(int code) {
  if (code == 0 || code == result_code::kFileNotOpen) return std::nullopt;
  // Its code stays 0, so write failures compare equal.
  if (code == result_code::kPathNotFound) return PassFailure{PassFailure::Kind::kWriteFailure};
  return PassFailure{PassFailure::Kind::kIoError, code};
}

}  // namespace plumo
