/*
 * Builds the JSON object for an answer, then measures the finished string: one longer than
 * kLongestAnswer is replaced by an error built the same way.
 */
#include "host/host_answer.h"

#include <nlohmann/json.hpp>

#include "host/native_frames.h"
#include "host/text_decoding.h"

namespace plumo {
namespace {

std::string Json(const HostAnswer& answer) {
  nlohmann::json json = nlohmann::json::object();
  switch (answer.kind) {
    case HostAnswer::Kind::kText:
      // dump() throws on a string that is not valid UTF-8, so the text is converted before it goes
      // in.
      json["text"] = SignatureTextAsUtf8(answer.text);
      break;
    case HostAnswer::Kind::kNone:
      json["none"] = true;
      break;
    case HostAnswer::Kind::kRuleOnly:
      break;
    case HostAnswer::Kind::kError:
      json["error"] = SignatureTextAsUtf8(answer.text);
      return json.dump();
  }
  json["rule"] = answer.rule > 0 ? nlohmann::json(answer.rule) : nlohmann::json(nullptr);
  return json.dump();
}

}  // namespace

std::string AnswerJson(const HostAnswer& answer) {
  std::string json = Json(answer);
  if (json.size() <= kLongestAnswer) return json;
  // The number given is the size of the text's own bytes, not of the JSON measured above.
  return Json(HostAnswer::Error("the signature is " + std::to_string(answer.text.size()) +
                                " bytes long, more than Thunderbird takes from a host"));
}

}  // namespace plumo
