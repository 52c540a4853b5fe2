/*
 * Serves pages over HTTP on the loopback address, with one thread running the io_context, so the
 * handlers need no locks. Server accepts sockets, and a Connection stays alive through the shared
 * pointer held by its pending handlers. A connection goes from ReadRequest through Answer and
 * Write back to ReadRequest, until it closes or becomes an event stream that the Server keeps in
 * streams_. A timer watches the store's identity and sends news to those streams, and the server
 * stops when none has been open for the set time. Listen has to succeed before Run is called.
 */
#include "editor/gui_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <deque>
#include <set>

namespace plumo {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// A fortune file to import is the largest body the page sends.
constexpr uint64_t kLargestBody = 64ull << 20;
constexpr uint32_t kLargestHeader = 16 << 10;
// How long a request may take to arrive, and how often open pages hear from the server.
constexpr std::chrono::seconds kRequestTime{30};
constexpr std::chrono::seconds kKeepAlive{15};
// Must divide kKeepAlive to at least 1, since Tick takes a remainder by the quotient.
constexpr std::chrono::seconds kStoreLook{1};

class Server;

// One connection: requests and their answers, until it becomes a stream of events.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, Server& server) : stream_(std::move(socket)), server_(server) {}
  void Start() { ReadRequest(); }
  // Sends one event on a stream; events wait their turn.
  void Send(std::string event);
  // Ignores errors, so closing twice does no harm. Closing makes pending operations finish with an
  // error, and that is how a stream's read in WaitForClose comes to report the end to the server.
  void Close() {
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

 private:
  void ReadRequest();
  void Answer(const http::request<http::string_body>& request);
  void Refuse(http::status status, const std::string& text);
  void Write(http::response<http::string_body> response);
  void BecomeEventStream();
  void WaitForClose();
  void WriteNext();

  beast::tcp_stream stream_;
  Server& server_;
  beast::flat_buffer buffer_;
  // A parser serves one message only, so ReadRequest builds a new one in place for each request.
  std::optional<http::request_parser<http::string_body>> parser_;
  // Kept as a member because async_write uses the response until its handler runs.
  std::shared_ptr<http::response<http::string_body>> response_;
  // The front event is the one being written and must stay in place until its write is done.
  std::deque<std::string> events_;
  char scrap_[512];
};

class Server : public GuiServer {
 public:
  // From here on, Ctrl+C and SIGTERM end the server between two requests (at once when
  // they come before Run); where the platform cannot hand them over, they end the
  // program as they would any other.
  explicit Server(Platform& platform)
      : acceptor_(io_),
        idle_(io_),
        tick_(io_),
        shutdown_(platform.HandleShutdown([this] { asio::post(io_, [this] { io_.stop(); }); })) {}

  // Port 0 lets the system choose a free port; port_ is therefore read back from the bound socket.
  // Each step runs only if the one before succeeded.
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

  // Blocks until the io_context is stopped. The api and the first identity are set before anything
  // is accepted, because the handlers use both.
  void Run(GuiApi& api, const GuiServerTimes& times) override {
    api_ = &api;
    times_ = times;
    identity_ = api.StoreIdentity();
    Accept();
    EndAfter(times.before_first_page);
    Tick();
    io_.run();
    // No handler runs any more at this point, so closing the streams cannot change the set during
    // the loop.
    for (const auto& stream : streams_) stream->Close();
  }

  GuiApi& api() { return *api_; }

  void StreamOpened(const std::shared_ptr<Connection>& stream) {
    streams_.insert(stream);
    idle_.cancel();
    // A new page gets the current identity at once and need not wait for the next change.
    stream->Send("event: store\ndata: " + identity_ + "\n\n");
  }

  void StreamClosed(const std::shared_ptr<Connection>& stream) {
    // The erase test keeps a connection that is not in the set from starting the wait again.
    if (streams_.erase(stream) > 0 && streams_.empty()) EndAfter(times_.after_last_page);
  }

 private:
  void Accept() {
    acceptor_.async_accept([this](error_code code, tcp::socket socket) {
      if (!code) std::make_shared<Connection>(std::move(socket), *this)->Start();
      // A failed accept does not end the loop; the next one is started as long as the acceptor is
      // open.
      if (acceptor_.is_open()) Accept();
    });
  }

  // Setting a new expiry cancels the earlier wait, whose handler then gets an error and does
  // nothing. Only event streams count: ordinary requests do not extend the time.
  void EndAfter(std::chrono::seconds wait) {
    idle_.expires_after(wait);
    idle_.async_wait([this](error_code code) {
      // The timer may have expired just before StreamOpened cancelled it, with its handler already
      // queued without an error, so the set is checked as well.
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
      // The tick is counted before the change is looked at, so changes do not shift the rhythm: 15
      // s / 1 s gives 15, and ticks 15 and 30 send something even when the store is the same. A
      // change seen at tick 7 goes out then. The line starting with a colon is a comment in the
      // event stream format, which pages ignore.
      if (++ticks_ % (kKeepAlive / kStoreLook) == 0 || changed) {
        const std::string event = changed ? "event: store\ndata: " + now + "\n\n" : ": alive\n\n";
        for (const auto& stream : streams_) stream->Send(event);
      }
      Tick();
    });
  }

  // Declared first because the acceptor and timers are built on it, and so destroyed last, after
  // the shutdown handling whose callback posts to it.
  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::steady_timer idle_;
  asio::steady_timer tick_;
  std::unique_ptr<ShutdownHandling> shutdown_;
  int port_ = 0;
  GuiApi* api_ = nullptr;
  GuiServerTimes times_;
  std::string identity_;
  int64_t ticks_ = 0;
  std::set<std::shared_ptr<Connection>> streams_;
};

void Connection::ReadRequest() {
  parser_.emplace();
  parser_->header_limit(kLargestHeader);
  parser_->body_limit(kLargestBody);
  // Covers the wait for a request too, so a kept connection that stays silent for 30 seconds is
  // closed. buffer_ is not cleared, as it may already hold the start of the next request.
  stream_.expires_after(kRequestTime);
  http::async_read(
      stream_, buffer_, *parser_, [self = shared_from_this()](error_code code, size_t) {
        // Here the other side is gone or silent, so no answer is sent.
        if (code == http::error::end_of_stream || code == beast::error::timeout ||
            code == asio::error::eof || code == asio::error::connection_reset) {
          self->Close();
        } else if (code == http::error::body_limit || code == http::error::header_limit) {
          self->Refuse(http::status::payload_too_large, "The request is too large.");
        } else if (code) {
          self->Refuse(http::status::bad_request, "The request is malformed.");
        } else {
          self->Answer(self->parser_->get());
        }
      });
}

// A missing field and an empty one both give an empty string.
std::string Field(const http::request<http::string_body>& request, std::string_view name) {
  auto it = request.find(beast::string_view(name.data(), name.size()));
  return it == request.end() ? std::string() : std::string(it->value());
}

void Connection::Answer(const http::request<http::string_body>& request) {
  ApiRequest asked{std::string(request.method_string()),
                   std::string(request.target()),
                   Field(request, "Host"),
                   Field(request, "Origin"),
                   Field(request, "X-Plumo-Token"),
                   Field(request, "X-Plumo-Identity"),
                   request.body()};
  if (asked.target.starts_with("/api/events")) {
    if (server_.api().AdmitsEvents(asked)) return BecomeEventStream();
    return Refuse(http::status::forbidden, "This page has no session.");
  }
  // Handled on the server's only thread: other connections and the tick wait until the reply is
  // there.
  ApiReply reply = server_.api().Handle(asked);
  http::response<http::string_body> response{static_cast<http::status>(reply.status),
                                             request.version()};
  response.set(http::field::content_type, reply.content_type);
  response.set(http::field::cache_control, "no-store");
  // Set after the defaults, so a reply can replace them by using the same name.
  for (const auto& [name, value] : reply.headers) response.set(name, value);
  response.keep_alive(request.keep_alive());
  response.body() = std::move(reply.body);
  response.prepare_payload();
  Write(std::move(response));
}

void Connection::Refuse(http::status status, const std::string& text) {
  http::response<http::string_body> response{status, 11};
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  // After a request that could not be read, the start of the next one is unknown, so Write closes
  // the connection once the text is sent.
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
    self->ReadRequest();
  });
}

// The response head is queued as the first item and its write started before StreamOpened sends.
// That Send then finds two items and only queues, so the head goes out first and two writes never
// overlap.
void Connection::BecomeEventStream() {
  // A stream may stay quiet for longer than a request is allowed to take.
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
  // More than one item means a write is under way, and its handler will go on to this event.
  if (events_.size() == 1) WriteNext();
}

void Connection::WriteNext() {
  if (events_.empty()) return;
  asio::async_write(stream_.socket(), asio::buffer(events_.front()),
                    [self = shared_from_this()](error_code code, size_t) {
                      // The failed event stays at the front, so later calls of Send only queue and
                      // start no write on the closed socket. The read in WaitForClose then fails
                      // and takes the stream off the server.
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
