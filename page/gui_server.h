#ifndef PLUMO_PAGE_GUI_SERVER_H_
#define PLUMO_PAGE_GUI_SERVER_H_

#include <chrono>
#include <memory>
#include <string>

#include "page/gui_api.h"
#include "platform/platform.h"

namespace plumo {

struct GuiServerTimes {
  // Each open page holds a stream of events; the server ends this long after the last
  // one closed,
  std::chrono::seconds after_last_page{30};
  // or this long after it began when no page ever opened.
  std::chrono::seconds before_first_page{120};
};

// The HTTP server of the page, on the loopback address only, one thread for all
// connections. It ends by itself when no page is open any more, and on Ctrl+C or SIGTERM.
class GuiServer {
 public:
  // Listens on 127.0.0.1:port, or a free port for 0, and takes from `platform` the
  // requests to end the program. Returns null and sets *error (the system's words) when
  // it cannot.
  static std::unique_ptr<GuiServer> Listen(Platform& platform, int port, std::string* error);
  virtual ~GuiServer() = default;

  virtual int port() const = 0;
  // Answers requests with `api` until the server ends.
  virtual void Run(GuiApi& api, const GuiServerTimes& times) = 0;
};

}  // namespace plumo

#endif  // PLUMO_PAGE_GUI_SERVER_H_
