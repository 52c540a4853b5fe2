#ifndef PLUMO_PAGE_API_CALLS_H_
#define PLUMO_PAGE_API_CALLS_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/platform.h"

namespace plumo {

// One HTTP request as the page server hands it over: what the answer depends on.
struct ApiRequest {
  std::string method;
  std::string target;
  std::string host;      // the Host header
  std::string origin;    // the Origin header; empty when there is none
  std::string token;     // the X-Plumo-Token header
  std::string identity;  // the X-Plumo-Identity header, for a change with a raw body
  std::string body;
};

struct ApiReply {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Where a request is answered: at once on the thread that serves connections, since it
// touches no store; by the readers' or the changers' worker, since it may wait for the
// store's files or for the writers' lock; or by the system's worker, for what waits on
// other programs (starting the watcher, systemctl), which holds neither.
enum class ApiWork { kAtOnce, kRead, kChange, kSystem };

// What a request must show, from its headers alone, before it is answered (besides
// naming this server as its host, which every request must).
enum class CallGuard {
  kNone,    // the page's own files: they hold no secret, and the page needs them first
  kTicket,  // the stream of events: a ticket of /api/ticket, judged by GuiApi::AdmitsEvents
  kCode,    // the session: no foreign Origin; the one-time code is judged with the body
  kToken,   // every other call: no foreign Origin, and the session's token
};

// The secrets of the page's session, which the session and ticket calls change.
struct PageSession {
  std::string one_time_code;  // emptied once used
  std::string token;
  std::function<void()> code_traded;
  // Tickets for a stream of events, each good once and for a short time, so that the
  // token never is in an address.
  std::map<std::string, std::chrono::steady_clock::time_point> tickets;
};

// What a call is answered from.
struct CallScope {
  Platform& platform;
  Console& console;
  const std::string& store;
  PageSession& session;
  const ApiRequest& request;
  const nlohmann::json& body;  // the body as a JSON object, for a call with json_body
};

// One thing the server answers: the page's files, and the calls its script makes.
struct ApiCall {
  std::string_view method;
  std::string_view path;
  CallGuard guard;
  ApiWork work;
  uint64_t body_limit;  // the most bytes its body may have
  bool json_body;       // its body is read as a JSON object before `answer` is called
  bool on_store;        // refused at once when the store's name is no file
  ApiReply (*answer)(CallScope& scope);
};

// Every call, in the order the page meets them.
std::span<const ApiCall> ApiCalls();
// The call at `path` (without its query), whatever its method; nullptr when none is.
const ApiCall* FindCall(std::string_view path);

ApiReply JsonReply(int status, const nlohmann::json& value);
ApiReply ErrorReply(int status, const std::string& text);
// What the store is now, as the page is told it: "none" when it does not exist.
std::string StoreIdentityOf(Platform& platform, const std::string& store);
bool ConstantTimeEqual(const std::string& a, const std::string& b);

}  // namespace plumo

#endif  // PLUMO_PAGE_API_CALLS_H_
