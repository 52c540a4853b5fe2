// The gui command, where plumo-edit is built with its page server.

#include "editor/commands.h"
#include "editor/gui_api.h"
#include "editor/gui_server.h"

namespace plumo::command {

std::optional<EditFailure> Gui(CommandContext& context, const EditRequest& request) {
  std::string error;
  std::unique_ptr<GuiServer> server = GuiServer::Listen(context.platform, request.port, &error);
  if (!server) return message::PortTaken(request.port, error);
  // The code opens the page once; the token it is traded for is never in an address.
  const std::string code = RandomHex(16);
  GuiApi api(context.platform, context.console, context.store, server->port(), code, RandomHex(32));
  const std::string address = "http://127.0.0.1:" + std::to_string(server->port()) + "/#" + code;
  std::unique_ptr<File> out = context.platform.StandardOutput();
  out->Write(message::GuiAddress(context.store, address));
  out->Close();
  if (!request.no_browser && !context.platform.StartMailClient(address)) {
    context.console.WriteError(message::BrowserNotOpened());
  }
  server->Run(api, GuiServerTimes());
  return std::nullopt;
}

}  // namespace plumo::command
