#ifndef PLUMO_ROTATOR_RUN_FAILURE_H_
#define PLUMO_ROTATOR_RUN_FAILURE_H_

#include <string>

#include "signature/pass_failure.h"
#include "store/rules.h"

namespace plumo {

// What ends a rotator run early: a signature pass's failure, or one the run adds around
// its passes. rotator/messages.h has the texts.
struct RunFailure {
  enum class Kind {
    kStoreMissing,
    kIoError,
    kWriteFailure,
    kNoBody,
    kMailClientNotStarted,
    kBrokenRule,     // a [Rules] line that cannot be read: no rule can be trusted
    kStoreChanging,  // replaced again each time it was read
  };
  Kind kind;
  int code = 0;  // for kIoError; for kBrokenRule, the line, from 1
  // What it is about, where known: the folder searched for the store, the signature
  // file, the mail client. Said on standard error only.
  std::string path = {};
  // For kBrokenRule: what is wrong with the line, and the store's name as the user gave it.
  RuleProblem rule_problem = RuleProblem::kNoEquals;
  std::string word = {};
  std::string store_name = {};

  bool operator==(const RunFailure&) const = default;
};

// The run's failure for that of the pass that wrote `target`, a signature file.
RunFailure RunFailureOfPass(const PassFailure& failure, const std::string& target);

}  // namespace plumo

#endif  // PLUMO_ROTATOR_RUN_FAILURE_H_
