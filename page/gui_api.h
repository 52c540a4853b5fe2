#ifndef PLUMO_PAGE_GUI_API_H_
#define PLUMO_PAGE_GUI_API_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "page/api_calls.h"
#include "platform/console.h"
#include "platform/platform.h"

namespace plumo {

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
  // The most bytes the body of a request to `target` may have: its call's, in ApiCalls().
  static uint64_t BodyLimit(const std::string& target);
  // Its call's work; a request that names no call is answered at once.
  static ApiWork WorkOf(const ApiRequest& request);

  // Screens and answers a request. Only requests of one ApiWork kind may be handled at
  // once; those of different kinds may be handled on different threads.
  ApiReply Handle(const ApiRequest& request);
  // Whether `request` may open the stream of events that keeps the server running: it
  // names a ticket of /api/ticket, which it spends.
  bool AdmitsEvents(const ApiRequest& request);
  // Called once the one-time code was traded for the token.
  void OnCodeTraded(std::function<void()> traded) { session_.code_traded = std::move(traded); }
  // What the store is now, as the page is told it: "none" when it does not exist.
  std::string StoreIdentity();

  const std::string& store() const { return store_; }

 private:
  bool ServedHost(const std::string& host) const;
  bool ServedOrigin(const std::string& origin) const;
  bool HoldsToken(const std::string& token) const;

  Platform& platform_;
  Console& console_;
  std::string store_;
  int port_;
  PageSession session_;
};

// A random text of `bytes` bytes of the system's randomness, in hexadecimal.
std::string RandomHex(size_t bytes);

}  // namespace plumo

#endif  // PLUMO_PAGE_GUI_API_H_
