#ifndef PLUMO_HOST_HOST_ANSWER_H_
#define PLUMO_HOST_HOST_ANSWER_H_

#include <string>

namespace plumo {

// What the host answers a request: {"text": …}, {"none": true} when a rule gives no
// signature, or {"error": MESSAGE}.
struct HostAnswer {
  enum class Kind { kText, kNone, kError };
  Kind kind = Kind::kError;
  std::string text;  // the signature's bytes, or the message, as plumo has them

  static HostAnswer Text(std::string text) { return {Kind::kText, std::move(text)}; }
  static HostAnswer None() { return {Kind::kNone, {}}; }
  static HostAnswer Error(std::string message) { return {Kind::kError, std::move(message)}; }
};

// The answer as JSON, its text in UTF-8 with LF line ends (SignatureTextAsUtf8). An
// answer longer than Thunderbird takes from a host becomes an error that says so.
std::string AnswerJson(const HostAnswer& answer);

}  // namespace plumo

#endif  // PLUMO_HOST_HOST_ANSWER_H_
