/*
 * Parses a request's JSON text into a HostRequest, or gives the first error as a message that
 * names the field at fault. The field readers share one convention: they return an error or
 * nothing, and put what they read through a pointer. A field that is left out or null is no error
 * and falls back to a default.
 */
#include "host/host_request.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace plumo {
namespace {

using nlohmann::json;

RequestError WrongType(std::string_view field, std::string_view wanted) {
  return {"\"" + std::string(field) + "\" must be " + std::string(wanted)};
}

// Leaves *value as it was when the field is missing or null, so an empty optional tells the caller
// that nothing was given, which an empty string does not.
std::optional<RequestError> ReadString(const json& request, std::string_view field,
                                       std::optional<std::string>* value) {
  const auto found = request.find(field);
  if (found == request.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) return WrongType(field, "a string or null");
  *value = found->get<std::string>();
  return std::nullopt;
}

// Appends to the list without clearing it, which lets two fields be gathered into one.
std::optional<RequestError> ReadAddresses(const json& request, std::string_view field,
                                          std::vector<std::string>* addresses) {
  const auto found = request.find(field);
  if (found == request.end() || found->is_null()) return std::nullopt;
  if (!found->is_array()) return WrongType(field, "a list of addresses");
  for (const json& address : *found) {
    if (!address.is_string()) return WrongType(field, "a list of addresses");
    addresses->push_back(address.get<std::string>());
  }
  return std::nullopt;
}

// Reads a field that takes one of `names` into *index; left out, it is the first.
template <size_t N>
std::optional<RequestError> ReadChoice(const json& request, std::string_view field,
                                       const std::array<std::string_view, N>& names,
                                       size_t* index) {
  std::optional<std::string> value;
  if (auto error = ReadString(request, field, &value)) return error;
  *index = 0;
  if (!value) return std::nullopt;
  for (size_t i = 0; i < N; ++i) {
    if (*value == names[i]) {
      *index = i;
      return std::nullopt;
    }
  }
  // The message lists the accepted names, quoted and parted by commas, such as "plain", "html".
  std::string known;
  for (std::string_view name : names)
    known += (known.empty() ? "\"" : ", \"") + std::string(name) + "\"";
  return RequestError{"unknown \"" + std::string(field) + "\" \"" + *value + "\"; it is one of " +
                      known};
}

constexpr std::array<std::string_view, 3> kKinds = {"new", "reply", "forward"};
// Runs parallel to kKinds: "reply" is found at index 1 and becomes kKindValues[1], so both arrays
// must keep the same order.
constexpr std::array<MessageKind, 3> kKindValues = {MessageKind::kNew, MessageKind::kReply,
                                                    MessageKind::kForward};
constexpr std::array<std::string_view, 2> kFormats = {"plain", "html"};

}  // namespace

std::variant<HostRequest, RequestError> ParseHostRequest(std::string_view text) {
  // With exceptions off, malformed text gives a discarded value instead of a throw.
  const json request = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (request.is_discarded()) return RequestError{"the request is no JSON"};
  if (!request.is_object()) return RequestError{"the request is no JSON object"};

  HostRequest parsed;
  std::optional<std::string> from;
  size_t kind = 0;
  size_t format = 0;
  // The braced list runs all six reads, in the order written, before the loop looks at a result.
  // So the "cc" addresses follow the "to" ones in the same list, and of several errors the
  // earliest in this order is returned.
  for (auto error :
       {ReadString(request, "store", &parsed.store), ReadString(request, "from", &from),
        ReadAddresses(request, "to", &parsed.message.to),
        ReadAddresses(request, "cc", &parsed.message.to),
        ReadChoice(request, "kind", kKinds, &kind),
        ReadChoice(request, "format", kFormats, &format)}) {
    if (error) return std::move(*error);
  }
  // A path is handed to the system as a C string: a NUL in it would name another file.
  if (parsed.store && parsed.store->find('\0') != std::string::npos) {
    return RequestError{"\"store\" holds a NUL character"};
  }
  parsed.message.from = from.value_or("");
  parsed.message.kind = kKindValues[kind];
  // Index 1 is "html" in kFormats; a missing format leaves index 0, "plain".
  parsed.html = format == 1;
  // Without a "draw" value, the default that HostRequest gives the member stands.
  if (request.contains("draw") && !request["draw"].is_null()) {
    if (!request["draw"].is_boolean()) return RequestError{"\"draw\" must be true or false"};
    parsed.draw = request["draw"].get<bool>();
  }
  return parsed;
}

}  // namespace plumo
