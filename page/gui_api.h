#ifndef PLUMO_PAGE_GUI_API_H_
#define PLUMO_PAGE_GUI_API_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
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
// touches no store; or by the readers' or the changers' worker, since it may wait for
// the store's files or for the writers' lock.
enum class ApiWork { kAtOnce, kRead, kChange };

// The page and the API behind it, for one store, on one port. Only requests to this
// server's own loopback address are answered. The page is served to anyone who asks,
// but holds no data; every call asks for the session token, which the page gets once
// for the one-time code of the address it was opened at.
class GuiApi {
 public:
  GuiApi(Platform& platform, Console& console, std::string store, int port,
         std::string one_time_code, std::string token);

  // The refusal of a request, decided from its headers alone (its body is not read
  // yet, nor needed): nullopt when its body may be read and the request handled.
  std::optional<ApiReply> Screen(const ApiRequest& headers) const;
  // The most bytes the body of a request to `target` may have.
  static uint64_t BodyLimit(const std::string& target);
  static ApiWork WorkOf(const ApiRequest& request);

  // Screens and answers a request. Only requests of one ApiWork kind may be handled at
  // once; those of different kinds may be handled on different threads.
  ApiReply Handle(const ApiRequest& request);
  // Whether `request` may open the stream of events that keeps the server running: it
  // names a ticket of /api/ticket, which it spends.
  bool AdmitsEvents(const ApiRequest& request);
  // Called once the one-time code was traded for the token.
  void OnCodeTraded(std::function<void()> traded) { code_traded_ = std::move(traded); }
  // What the store is now, as the page is told it: "none" when it does not exist.
  std::string StoreIdentity();

  const std::string& store() const { return store_; }

 private:
  bool ServedHost(const std::string& host) const;
  bool ServedOrigin(const std::string& origin) const;
  bool HoldsToken(const std::string& token) const;
  ApiReply Call(const std::string& name, const ApiRequest& request);

  Platform& platform_;
  Console& console_;
  std::string store_;
  int port_;
  std::string one_time_code_;  // emptied once used
  const std::string token_;
  std::function<void()> code_traded_;
  // Tickets for a stream of events, each good once and for a short time, so that the
  // token never is in an address.
  std::map<std::string, std::chrono::steady_clock::time_point> tickets_;
};

// A random text of `bytes` bytes of the system's randomness, in hexadecimal.
std::string RandomHex(size_t bytes);

}  // namespace plumo

#endif  // PLUMO_PAGE_GUI_API_H_
