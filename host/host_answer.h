#ifndef PLUMO_HOST_HOST_ANSWER_H_
#define PLUMO_HOST_HOST_ANSWER_H_

#include <string>

namespace plumo {

// What the host answers a request: {"text": …}, {"none": true} when a rule gives no
// signature, or {"error": MESSAGE}. The first two also say which rule applied,
// "rule": N (from 1) or null; a request that asks for no draw gets {"rule": …} alone.
struct HostAnswer {
  enum class Kind { kText, kNone, kRuleOnly, kError };
  Kind kind = Kind::kError;
  std::string text;  // the signature's bytes, or the message, as plumo has them
  int rule = 0;      // 0: no rule matched

  static HostAnswer Text(std::string text, int rule) {
    return {Kind::kText, std::move(text), rule};
  }
  static HostAnswer None(int rule) { return {Kind::kNone, {}, rule}; }
  static HostAnswer RuleOnly(int rule) { return {Kind::kRuleOnly, {}, rule}; }
  static HostAnswer Error(std::string message) { return {Kind::kError, std::move(message), 0}; }
};

// The answer as JSON, its text in UTF-8 with LF line ends (SignatureTextAsUtf8). An
// answer longer than Thunderbird takes from a host becomes an error that says so.
std::string AnswerJson(const HostAnswer& answer);

}  // namespace plumo

#endif  // PLUMO_HOST_HOST_ANSWER_H_
