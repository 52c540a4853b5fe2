#ifndef PLUMO_HOST_HOST_REQUEST_H_
#define PLUMO_HOST_HOST_REQUEST_H_

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "store/rules.h"

namespace plumo {

// What the add-on asks for a compose window:
// {"store": PATH or null, "from": ADDR, "to": [ADDR…], "cc": [ADDR…],
//  "kind": "new"|"reply"|"forward", "format": "plain"|"html", "draw": true|false}
// A field left out is null: the home store, no address, a new message, plain text, a
// draw. With "draw": false only the rule that applies is asked for, so that the add-on
// can tell at send whether the final recipients change it without spending an entry.
struct HostRequest {
  std::optional<std::string> store;  // nullopt: the home store
  MessageContext message;            // To and Cc together in `to`
  bool html = false;                 // the add-on escapes the text itself
  bool draw = true;
};

// Why a request cannot be answered with a signature, said to the add-on.
struct RequestError {
  std::string text;
};

// Reads one request. Fields it does not know are ignored, so that a newer add-on may
// send more.
std::variant<HostRequest, RequestError> ParseHostRequest(std::string_view json);

}  // namespace plumo

#endif  // PLUMO_HOST_HOST_REQUEST_H_
