/*
 * Turns a pass's failure into the one a run reports, keeping the code of an I/O error or the
 * target of a failed write.
 */
#include "rotator/run_failure.h"

namespace plumo {

RunFailure RunFailureOfPass(const PassFailure& failure, const std::string& target) {
  switch (failure.kind) {
    case PassFailure::Kind::kIoError:
      return {RunFailure::Kind::kIoError, failure.code};
    case PassFailure::Kind::kWriteFailure:
      return {RunFailure::Kind::kWriteFailure, 0, target};
    case PassFailure::Kind::kNoBody:
      return {RunFailure::Kind::kNoBody};
  }
  // Reached only by a kind outside the cases above.
  return {RunFailure::Kind::kIoError, failure.code};
}

}  // namespace plumo
