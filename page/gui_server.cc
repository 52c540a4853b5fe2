#include "page/gui_server.h"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <deque>
#include <set>

#include "page/work_queue.h"

namespace plumo {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

constexpr uint32_t kLargestHeader = 16 << 10;
// Connections served at once, event streams included: a few tabs' worth. One more is
// closed at once, so that nobody can hold the server's memory or descriptors.
constexpr int kMostConnections = 32;
// How long a request may take to arrive, and how often open pages hear from the server.
constexpr std::chrono::seconds kRequestTime{30};
constexpr std::chrono::seconds kKeepAlive{15};
constexpr std::chrono::seconds kStoreLook{1};
// How long the acceptor rests when the process has no descriptor left.
constexpr std::chrono::milliseconds kAcceptRest{200};

class Server;

// One connection: requests and their answers, until it becomes a stream of events.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, Server& server);
  ~Connection();
  void Start() { ReadHeader(); }
  // Sends one event on a stream; events wait their turn.
  void Send(std::string event);
  void Close() {
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

 private:
  void ReadHeader();
  void ReadBody();
  void Answer();
  void Reply(ApiReply reply);
  void Refuse(http::status status, const std::string& text);
  void Write(http::response<http::string_body> response);
  void BecomeEventStream();
  void WaitForClose();
  void WriteNext();
  ApiRequest Asked(const http::request_parser<http::string_body>& parser);

  beast::tcp_stream stream_;
  Server& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> header_;
  std::optional<http::request_parser<http::string_body>> parser_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  std::shared_ptr<http::response<http::string_body>> response_;
  std::deque<std::string> events_;
  char scrap_[512];
};

class Server : public GuiServer {
 public:
  // From here on, Ctrl+C and SIGTERM end the server between two requests (at once when
  // they come before Run); where the platform cannot hand them over, they end the
  // program as they would any other.
  explicit Server(Platform& platform)
      : platform_(platform),
        acceptor_(io_),
        idle_(io_),
        tick_(io_),
        rest_(io_),
        shutdown_(platform.HandleShutdown([this] { asio::post(io_, [this] { io_.stop(); }); })) {}

  bool Open(int port, std::string* error) {
    error_code code;
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<uint16_t>(port));
    // Without SO_REUSEADDR: on Windows it would let another program take the port too.
    acceptor_.open(endpoint.protocol(), code);
    if (!code) acceptor_.bind(endpoint, code);
    if (!code) acceptor_.listen(asio::socket_base::max_listen_connections, code);
    if (code) {
      *error = code.message();
      return false;
    }
    port_ = acceptor_.local_endpoint().port();
    return true;
  }

  int port() const override { return port_; }

  void Run(GuiApi& api, const GuiServerTimes& times) override {
    api_ = &api;
    times_ = times;
    identity_ = api.StoreIdentity();
    Accept();
    EndAfter(times.before_first_page);
    Tick();
    io_.run();
    // A job in hand is finished: a change is never cut off in the middle. Should one
    // never end, a second Ctrl+C or SIGTERM ends the program as it would any other.
    shutdown_.reset();
    readers_.Stop();
    changers_.Stop();
    system_.Stop();
    for (const auto& stream : streams_) stream->Close();
    streams_.clear();
  }

  GuiApi& api() { return *api_; }
  asio::io_context& io() { return io_; }
  WorkQueue& QueueFor(ApiWork work) {
    if (work == ApiWork::kSystem) return system_;
    return work == ApiWork::kChange ? changers_ : readers_;
  }
  std::atomic<int>& connections() { return connections_; }

  void StreamOpened(const std::shared_ptr<Connection>& stream) {
    streams_.insert(stream);
    idle_.cancel();
    // The store as it is now: identity_ is at most a look old, and a page that opens its
    // stream right after its own change would take that change for another program's.
    // identity_ itself is left for the next look, which tells the other pages.
    stream->Send("event: store\ndata: " + api_->StoreIdentity() + "\n\n");
  }

  void StreamClosed(const std::shared_ptr<Connection>& stream) {
    if (streams_.erase(stream) > 0 && streams_.empty()) EndAfter(times_.after_last_page);
  }

 private:
  void Accept() {
    acceptor_.async_accept([this](error_code code, tcp::socket socket) {
      if (!acceptor_.is_open() || code == asio::error::operation_aborted) return;
      if (code) {
        // Out of descriptors (EMFILE, ENFILE) or memory: the connection waits in the
        // backlog until some are free, rather than the loop spinning meanwhile.
        rest_.expires_after(kAcceptRest);
        rest_.async_wait([this](error_code rested) {
          if (!rested) Accept();
        });
        return;
      }
      // Another user's connection is closed before it counts or a byte of it is read, so
      // that nobody else can take the owner's connections.
      if (IsOwners(socket) && connections_ < kMostConnections) {
        std::make_shared<Connection>(std::move(socket), *this)->Start();
      }  // else the socket closes as it goes
      Accept();
    });
  }

  bool IsOwners(tcp::socket& socket) {
    std::string reason;
    return platform_.LoopbackPeerIsThisUser(static_cast<uintptr_t>(socket.native_handle()),
                                            &reason);
  }

  void EndAfter(std::chrono::seconds wait) {
    idle_.expires_after(wait);
    idle_.async_wait([this](error_code code) {
      if (!code && streams_.empty()) io_.stop();
    });
  }

  // Tells every page when the store changed, by whatever program, and keeps the pages'
  // streams from looking dead.
  void Tick() {
    tick_.expires_after(kStoreLook);
    tick_.async_wait([this](error_code code) {
      if (code) return;
      std::string now = api_->StoreIdentity();
      const bool changed = now != identity_;
      identity_ = now;
      if (++ticks_ % (kKeepAlive / kStoreLook) == 0 || changed) {
        const std::string event = changed ? "event: store\ndata: " + now + "\n\n" : ": alive\n\n";
        for (const auto& stream : streams_) stream->Send(event);
      }
      Tick();
    });
  }

  // First, so that it is there while the connections that count in it end.
  std::atomic<int> connections_{0};
  Platform& platform_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::steady_timer idle_;
  asio::steady_timer tick_;
  asio::steady_timer rest_;
  std::unique_ptr<ShutdownHandling> shutdown_;
  int port_ = 0;
  GuiApi* api_ = nullptr;
  GuiServerTimes times_;
  std::string identity_;
  int64_t ticks_ = 0;
  std::set<std::shared_ptr<Connection>> streams_;
  // Reads of the store, and changes, which may wait for the writers' lock: each on a
  // thread of its own, so that neither holds the other nor the connections.
  WorkQueue readers_;
  WorkQueue changers_;
  // What waits on other programs: the watcher's start, systemctl.
  WorkQueue system_;
};

Connection::Connection(tcp::socket socket, Server& server)
    : stream_(std::move(socket)), server_(server) {
  ++server_.connections();
}

Connection::~Connection() { --server_.connections(); }

std::string Field(const http::fields& fields, http::field name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : std::string(it->value());
}

std::string Field(const http::fields& fields, std::string_view name) {
  auto it = fields.find(beast::string_view(name.data(), name.size()));
  return it == fields.end() ? std::string() : std::string(it->value());
}

ApiRequest RequestOf(const http::request_header<>& header) {
  return ApiRequest{std::string(header.method_string()),
                    std::string(header.target()),
                    Field(header, http::field::host),
                    Field(header, http::field::origin),
                    Field(header, "X-Plumo-Token"),
                    Field(header, "X-Plumo-Identity"),
                    {}};
}

// The header alone is read first, and judged: nothing of a body is read for a request
// that will be refused.
void Connection::ReadHeader() {
  header_.emplace();
  header_->header_limit(kLargestHeader);
  // The largest any request may send; each one's own limit is known once its target is.
  header_->body_limit(GuiApi::BodyLimit("/api/import"));
  stream_.expires_after(kRequestTime);
  http::async_read_header(
      stream_, buffer_, *header_, [self = shared_from_this()](error_code code, size_t) {
        if (code == http::error::end_of_stream || code == beast::error::timeout ||
            code == asio::error::eof || code == asio::error::connection_reset) {
          return self->Close();
        }
        if (code == http::error::header_limit || code == http::error::body_limit) {
          return self->Refuse(http::status::payload_too_large, "The request is too large.");
        }
        if (code) return self->Refuse(http::status::bad_request, "The request is malformed.");
        const http::request_header<>& header = self->header_->get();
        if (header.count(http::field::host) > 1) {
          return self->Refuse(http::status::bad_request, "The request names two hosts.");
        }
        if (std::optional<ApiReply> refusal = self->server_.api().Screen(RequestOf(header))) {
          self->version_ = header.version();
          self->keep_alive_ = false;  // its body, if any, is left unread
          return self->Reply(std::move(*refusal));
        }
        self->ReadBody();
      });
}

void Connection::ReadBody() {
  parser_.emplace(std::move(*header_));
  header_.reset();
  // A declared length is weighed here, before the body's string is made that large; a
  // chunked body is weighed as it comes.
  const uint64_t limit = GuiApi::BodyLimit(std::string(parser_->get().target()));
  if (parser_->content_length().value_or(0) > limit) {
    return Refuse(http::status::payload_too_large, "The request is too large.");
  }
  parser_->body_limit(limit);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](error_code code, size_t) {
                     if (code == http::error::end_of_stream || code == beast::error::timeout ||
                         code == asio::error::eof || code == asio::error::connection_reset) {
                       self->Close();
                     } else if (code == http::error::body_limit) {
                       self->Refuse(http::status::payload_too_large, "The request is too large.");
                     } else if (code) {
                       self->Refuse(http::status::bad_request, "The request is malformed.");
                     } else {
                       self->Answer();
                     }
                   });
}

void Connection::Answer() {
  http::request<http::string_body> request = parser_->release();
  parser_.reset();
  version_ = request.version();
  keep_alive_ = request.keep_alive();
  ApiRequest asked = RequestOf(request);
  asked.body = std::move(request.body());
  GuiApi& api = server_.api();
  if (asked.target.starts_with("/api/events")) {
    if (api.AdmitsEvents(asked)) return BecomeEventStream();
    return Refuse(http::status::forbidden, "This page has no session.");
  }
  const ApiWork work = GuiApi::WorkOf(asked);
  if (work == ApiWork::kAtOnce) return Reply(api.Handle(asked));
  server_.QueueFor(work).Post([self = shared_from_this(), &api, asked = std::move(asked)] {
    ApiReply reply = api.Handle(asked);
    asio::post(self->server_.io(),
               [self, reply = std::move(reply)]() mutable { self->Reply(std::move(reply)); });
  });
}

void Connection::Reply(ApiReply reply) {
  http::response<http::string_body> response{static_cast<http::status>(reply.status), version_};
  response.set(http::field::content_type, reply.content_type);
  response.set(http::field::cache_control, "no-store");
  for (const auto& [name, value] : reply.headers) response.set(name, value);
  response.keep_alive(keep_alive_);
  response.body() = std::move(reply.body);
  response.prepare_payload();
  Write(std::move(response));
}

void Connection::Refuse(http::status status, const std::string& text) {
  http::response<http::string_body> response{status, 11};
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.keep_alive(false);
  response.body() = text + "\n";
  response.prepare_payload();
  Write(std::move(response));
}

void Connection::Write(http::response<http::string_body> response) {
  response_ = std::make_shared<http::response<http::string_body>>(std::move(response));
  stream_.expires_after(kRequestTime);
  http::async_write(stream_, *response_, [self = shared_from_this()](error_code code, size_t) {
    if (code || !self->response_->keep_alive()) return self->Close();
    self->ReadHeader();
  });
}

void Connection::BecomeEventStream() {
  stream_.expires_never();
  events_.push_back(
      "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
      "Connection: keep-alive\r\n\r\n");
  WriteNext();
  server_.StreamOpened(shared_from_this());
  WaitForClose();
}

// A page that is closed closes its stream; nothing else comes on it.
void Connection::WaitForClose() {
  stream_.socket().async_read_some(asio::buffer(scrap_),
                                   [self = shared_from_this()](error_code code, size_t) {
                                     if (!code) return self->WaitForClose();
                                     self->Close();
                                     self->server_.StreamClosed(self);
                                   });
}

void Connection::Send(std::string event) {
  events_.push_back(std::move(event));
  if (events_.size() == 1) WriteNext();
}

void Connection::WriteNext() {
  if (events_.empty()) return;
  asio::async_write(stream_.socket(), asio::buffer(events_.front()),
                    [self = shared_from_this()](error_code code, size_t) {
                      if (code) return self->Close();
                      self->events_.pop_front();
                      self->WriteNext();
                    });
}

}  // namespace

std::unique_ptr<GuiServer> GuiServer::Listen(Platform& platform, int port, std::string* error) {
  auto server = std::make_unique<Server>(platform);
  if (!server->Open(port, error)) return nullptr;
  return server;
}

}  // namespace plumo
