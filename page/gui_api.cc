#include "page/gui_api.h"

#include <random>

#include "edits/messages.h"

namespace plumo {

namespace {

// A body for a call that is not in the table is still read, within a call's limit,
// so that it is answered.
constexpr uint64_t kLargestUnknownBody = 1 << 20;

std::string PathOf(const std::string& target) { return target.substr(0, target.find('?')); }

// The call a request names, with its method; nullptr when it names none.
const ApiCall* CallOf(const ApiRequest& request) {
  const ApiCall* call = FindCall(PathOf(request.target));
  return call && call->method == request.method ? call : nullptr;
}

}  // namespace

GuiApi::GuiApi(Platform& platform, Console& console, std::string store, int port,
               std::string one_time_code, std::string token)
    : platform_(platform),
      console_(console),
      store_(std::move(store)),
      port_(port),
      session_{std::move(one_time_code), std::move(token), {}, {}} {}

bool GuiApi::ServedHost(const std::string& host) const {
  const std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool GuiApi::ServedOrigin(const std::string& origin) const {
  return origin.empty() || ServedHost(origin.starts_with("http://") ? origin.substr(7) : "");
}

bool GuiApi::HoldsToken(const std::string& token) const {
  return !session_.token.empty() && ConstantTimeEqual(token, session_.token);
}

std::string GuiApi::StoreIdentity() { return StoreIdentityOf(platform_, store_); }

uint64_t GuiApi::BodyLimit(const std::string& target) {
  const std::string path = PathOf(target);
  if (const ApiCall* call = FindCall(path)) return call->body_limit;
  return path.starts_with("/api/") ? kLargestUnknownBody : 0;
}

ApiWork GuiApi::WorkOf(const ApiRequest& request) {
  const ApiCall* call = CallOf(request);
  return call ? call->work : ApiWork::kAtOnce;
}

std::optional<ApiReply> GuiApi::Screen(const ApiRequest& request) const {
  // A page of another site that a name of its own leads here (DNS rebinding) names
  // that name as the host.
  if (!ServedHost(request.host)) {
    return ErrorReply(403, "This server answers only its own address.");
  }
  const std::string path = PathOf(request.target);
  const ApiCall* call = FindCall(path);
  // The page's files hold no secret, so no token is asked for them; what is not there
  // is answered so.
  if (!path.starts_with("/api/") || (call && call->guard == CallGuard::kNone)) {
    return std::nullopt;
  }
  // A call that is not in the table is screened as any call, then told it is none.
  const std::string method(call ? call->method : "POST");
  const CallGuard guard = call ? call->guard : CallGuard::kToken;
  if (request.method != method) return ErrorReply(405, "Use " + method + ".");
  if (guard == CallGuard::kTicket) return std::nullopt;
  if (!ServedOrigin(request.origin)) {
    return ErrorReply(403, "Changes come only from this server's page.");
  }
  if (guard == CallGuard::kToken && !HoldsToken(request.token)) {
    return ErrorReply(403,
                      "This page has no session. Open it with the address plumo-edit gui printed.");
  }
  return std::nullopt;
}

bool GuiApi::AdmitsEvents(const ApiRequest& request) {
  const std::string prefix = "/api/events?ticket=";
  if (Screen(request) || !request.target.starts_with(prefix)) return false;
  auto ticket = session_.tickets.find(request.target.substr(prefix.size()));
  if (ticket == session_.tickets.end()) return false;
  const bool fresh = std::chrono::steady_clock::now() < ticket->second;
  session_.tickets.erase(ticket);
  return fresh;
}

ApiReply GuiApi::Handle(const ApiRequest& request) {
  if (std::optional<ApiReply> refusal = Screen(request)) return *refusal;
  const std::string path = PathOf(request.target);
  const ApiCall* call = CallOf(request);
  if (!call) {
    if (!path.starts_with("/api/")) return ErrorReply(404, "There is nothing at " + path + ".");
    return ErrorReply(404, "There is no call " + path.substr(5) + ".");
  }
  // The files and the lock are the system's: a FIFO or a device at the store's name
  // could hold a read for ever. The command line refuses them too.
  if (call->on_store && platform_.KindOf(store_) == FileSystem::Kind::kOther) {
    return ErrorReply(422, message::NotAStore(store_));
  }
  try {
    const nlohmann::json body = call->json_body && !request.body.empty()
                                    ? nlohmann::json::parse(request.body)
                                    : nlohmann::json::object();
    if (!body.is_object()) return ErrorReply(400, "The request is malformed: not an object.");
    CallScope scope{platform_, console_, store_, session_, request, body};
    return call->answer(scope);
  } catch (const nlohmann::json::exception& error) {
    return ErrorReply(400, std::string("The request is malformed: ") + error.what());
  }
}

std::string RandomHex(size_t bytes) {
  std::random_device source;
  std::string text;
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < bytes; ++i) {
    const unsigned byte = source() & 0xFF;
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

}  // namespace plumo
