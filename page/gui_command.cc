// The gui command, where plumo-edit is built with its page server.

#include <thread>

#include "edits/commands.h"
#include "page/gui_api.h"
#include "page/gui_server.h"

namespace plumo::command {

namespace {

// A page that leads the browser to the address: the address never is on a command line,
// where every user could read it, but in a file only this user can read.
std::string RedirectPage(const std::string& address) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"refresh\" content=\"0;url=" +
         address +
         "\">\n"
         "<title>Plumo Editor</title></head>\n<body><p><a href=\"" +
         address + "\">Plumo Editor</a></p></body></html>\n";
}

}  // namespace

std::optional<EditFailure> Gui(CommandContext& context, const EditRequest& request) {
  std::string error;
  std::unique_ptr<GuiServer> server = GuiServer::Listen(context.platform, request.port, &error);
  if (!server) return message::PortTaken(request.port, error);
  // The code opens the page once; the token it is traded for is never in an address.
  const std::string code = RandomHex(16);
  GuiApi api(context.platform, context.console, context.store, server->port(), code, RandomHex(32));
  const std::string bare_address = "http://127.0.0.1:" + std::to_string(server->port()) + "/";
  const std::string address = bare_address + "#" + code;
  Platform& platform = context.platform;
  auto say = [&platform](const std::string& text) {
    std::unique_ptr<File> out = platform.StandardOutput();
    out->Write(text);
    out->Close();
  };
  // Standard output may go where others read it (a session log, the journal): the code
  // is said only where the user has to open the page by hand, or when the browser fails.
  say(message::GuiAddress(context.store, request.no_browser ? address : bare_address));

  std::unique_ptr<PrivateFile> page;
  std::thread opening;
  if (!request.no_browser) {
    int code_of_file = 0;
    page = platform.CreatePrivateFile(".html", RedirectPage(address), &code_of_file);
    if (!page) {
      say(message::BrowserNotOpened(
          "its page could not be written (error " + std::to_string(code_of_file) + ")", "",
          address));
    } else {
      // Once traded, the code is worth nothing; its file goes.
      api.OnCodeTraded([&page] { page.reset(); });
      // The opener may take seconds to say whether a browser has the page.
      opening = std::thread([&platform, say, address, path = page->path()] {
        std::string reason;
        if (!platform.OpenInBrowser(path, &reason)) {
          say(message::BrowserNotOpened(reason, path, address));
        }
      });
    }
  }
  server->Run(api, GuiServerTimes());
  if (opening.joinable()) opening.join();
  return std::nullopt;
}

}  // namespace plumo::command
