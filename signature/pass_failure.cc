#include "signature/pass_failure.h"

#include "platform/result_codes.h"

namespace plumo {

std::optional<Failure> ExamineResult(PendingResult& result) {
  return FailureOfResult(result.Examine());
}

std::optional<Failure> FailureOfResult(int code) {
  if (code == 0 || code == result_code::kFileNotOpen) return std::nullopt;
  if (code == result_code::kPathNotFound) return Failure{Failure::Kind::kWriteFailure};
  return Failure{Failure::Kind::kIoError, code};
}

}  // namespace plumo
