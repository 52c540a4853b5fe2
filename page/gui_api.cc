/*
 * Answers the requests of the editor's page by running the commands of the command line on one
 * store. Handle screens a request, serves the page and the session and ticket calls itself, and
 * passes the other calls to Call, which replies in JSON except for an export. Secrets follow a
 * chain: the one-time code buys the token, the token buys tickets, and a ticket opens the stream
 * of events once. Changes to an existing store carry the identity the page last saw, so that a
 * store changed elsewhere is refused as stale instead of overwritten.
 */
#include "page/gui_api.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <random>

#include "page/captured_command.h"
#include "edits/commands.h"
#include "edits/entry_page.h"
#include "edits/entry_text.h"
#include "page/gui_page.h"
#include "edits/input_lines.h"
#include "store/files_keys.h"
#include "store/path.h"
#include "store/utf8.h"

namespace plumo {

namespace {

using nlohmann::json;

// Entries a page asks for at a time: enough for a screen, never the whole store.
constexpr int64_t kMostEntriesPerPage = 500;

// The [Files] keys the page shows and sets; Sigs follows the entries by itself.
const std::string_view kPageSettings[] = {kMailClientKey, kSigFileKey, kSig2FileKey, kRevKey};

std::string Dump(const json& value) {
  // Bytes of the store that are no UTF-8 are shown as U+FFFD rather than refused.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

ApiReply Json(int status, const json& value) {
  return ApiReply{status, "application/json", Dump(value), {}};
}

ApiReply Error(int status, const std::string& text) { return Json(status, {{"error", text}}); }

std::string IdentityText(const std::optional<FileIdentity>& identity) {
  if (!identity) return "none";
  // Every field, since a change is refused unless the whole identity is as the page saw it.
  char text[120];
  // Five fields of at most 16 hex digits, four dots and the closing null need 85 bytes, so the
  // text always fits. ParseIdentity reads the same order back.
  std::snprintf(text, sizeof text, "%" PRIx64 ".%" PRIx64 ".%" PRIx64 ".%" PRIx64 ".%" PRIx64,
                identity->device, identity->index, identity->size,
                static_cast<uint64_t>(identity->modified), identity->names);
  return text;
}

std::optional<FileIdentity> ParseIdentity(const std::string& text) {
  FileIdentity identity;
  uint64_t modified = 0;
  int end = 0;
  // %n stores how much was read and is not counted in the result, so five means that all fields
  // were found. The length check then refuses a tail: "1.2.3.4.5x" gives five fields but ends at 9
  // of 10 characters. "none" gives no field and is refused too.
  if (std::sscanf(text.c_str(), "%" SCNx64 ".%" SCNx64 ".%" SCNx64 ".%" SCNx64 ".%" SCNx64 "%n",
                  &identity.device, &identity.index, &identity.size, &modified, &identity.names,
                  &end) != 5 ||
      static_cast<size_t>(end) != text.size()) {
    return std::nullopt;
  }
  identity.modified = static_cast<int64_t>(modified);
  return identity;
}

// The page's text as the lines a command reads: each line ended, as a file's would be.
std::string AsInput(const std::string& text) {
  // An empty text stays empty, since an added line end would turn no input into one blank line.
  if (text.empty() || text.back() == '\n') return text;
  return text + "\n";
}

// What a command printed, with LF line ends for the page.
std::string AsText(const std::string& output) {
  std::string text;
  text.reserve(output.size());
  for (size_t i = 0; i < output.size(); ++i) {
    // Only a CR right before an LF is dropped: "a\r\nb" becomes "a\nb", while a CR elsewhere is
    // part of the text and stays.
    if (output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n') continue;
    text += output[i];
  }
  return text;
}

// Collects the differences of all bytes instead of stopping at the first, so that the time taken
// does not tell how much of a guessed secret was right. Only a different length ends it early.
bool ConstantTimeEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

GuiApi::GuiApi(Platform& platform, Console& console, std::string store, int port,
               std::string one_time_code, std::string token)
    : platform_(platform),
      console_(console),
      store_(std::move(store)),
      port_(port),
      one_time_code_(std::move(one_time_code)),
      token_(std::move(token)) {}

bool GuiApi::ServedHost(const std::string& host) const {
  const std::string port = ":" + std::to_string(port_);
  // The port must match as well: with port 8080, "localhost:8080" is served, while "localhost"
  // alone is not.
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool GuiApi::ServedOrigin(const std::string& origin) const {
  return origin.empty() || ServedHost(origin.starts_with("http://") ? origin.substr(7) : "");
}

bool GuiApi::HoldsToken(const std::string& token) const {
  // With an empty token nobody holds one; without this check a request that lacks the header would
  // match it.
  return !token_.empty() && ConstantTimeEqual(token, token_);
}

std::string GuiApi::StoreIdentity() { return IdentityText(platform_.IdentityOf(store_)); }

namespace {

// Bodies the page sends: a fortune file to import, the largest; JSON of a few fields,
// an entry's text at most; the session's code.
constexpr uint64_t kLargestUpload = 64ull << 20;
constexpr uint64_t kLargestJson = 1 << 20;
constexpr uint64_t kLargestSessionBody = 4 << 10;
constexpr std::chrono::seconds kTicketLife{30};
constexpr size_t kMostTickets = 64;
const std::string kEventsPath = "/api/events";

// Without a query, find gives npos and substr keeps the whole target.
std::string PathOf(const std::string& target) { return target.substr(0, target.find('?')); }

}  // namespace

uint64_t GuiApi::BodyLimit(const std::string& target) {
  const std::string path = PathOf(target);
  if (path == "/api/import") return kLargestUpload;
  if (path == "/api/session") return kLargestSessionBody;
  // The page's own files and the stream of events take no body at all.
  return path.starts_with("/api/") && path != kEventsPath ? kLargestJson : 0;
}

ApiWork GuiApi::WorkOf(const ApiRequest& request) {
  const std::string path = PathOf(request.target);
  if (request.method != "POST" || !path.starts_with("/api/")) return ApiWork::kAtOnce;
  // Skips the 5 characters of "/api/", so that "/api/store" becomes "store".
  const std::string name = path.substr(5);
  if (name == "session" || name == "ticket" || name == "judge") return ApiWork::kAtOnce;
  for (const char* read : {"store", "entries", "export", "check", "preview"}) {
    if (name == read) return ApiWork::kRead;
  }
  // A name not listed above lands here, even an unknown one, which Call then answers with 404. A
  // new call that only reads must be added to the list to run as a read.
  return ApiWork::kChange;
}

// Gives the refusal, or nullopt when the request may go on. It looks at the method, target and
// headers alone, so it can be asked before the body is there. The host is judged first, for the
// page's files too.
std::optional<ApiReply> GuiApi::Screen(const ApiRequest& request) const {
  // A page of another site that a name of its own leads here (DNS rebinding) names
  // that name as the host.
  if (!ServedHost(request.host)) return Error(403, "This server answers only its own address.");
  const std::string path = PathOf(request.target);
  if (!path.starts_with("/api/")) return std::nullopt;
  if (path == kEventsPath) {
    if (request.method != "GET") return Error(405, "Use GET.");
    return std::nullopt;
  }
  if (request.method != "POST") return Error(405, "Use POST.");
  if (!ServedOrigin(request.origin))
    return Error(403, "Changes come only from this server's page.");
  // The session call is let through without a token because it is the one that hands the token
  // out; its code is judged in Handle.
  if (path != "/api/session" && !HoldsToken(request.token)) {
    return Error(403, "This page has no session. Open it with the address plumo-edit gui printed.");
  }
  return std::nullopt;
}

bool GuiApi::AdmitsEvents(const ApiRequest& request) {
  const std::string prefix = kEventsPath + "?ticket=";
  // A value from Screen is a refusal, so it ends the matter here. The ticket is all that follows
  // the prefix, so a further query parameter would make it unknown.
  if (Screen(request) || !request.target.starts_with(prefix)) return false;
  auto ticket = tickets_.find(request.target.substr(prefix.size()));
  if (ticket == tickets_.end()) return false;
  const bool fresh = std::chrono::steady_clock::now() < ticket->second;
  // Erased whether fresh or expired, so that no ticket can be shown twice. The expiry is read
  // beforehand, as the iterator is invalid afterwards.
  tickets_.erase(ticket);
  return fresh;
}

ApiReply GuiApi::Handle(const ApiRequest& request) {
  if (std::optional<ApiReply> refusal = Screen(request)) return *refusal;
  const std::string path = PathOf(request.target);
  if (request.method == "GET" && (path == "/" || path == "/index.html")) {
    ApiReply page{200, "text/html; charset=utf-8", std::string(kGuiPage), {}};
    // The page carries its script and styles inline, hence 'unsafe-inline'; with 'none' as the
    // default, it can connect only to this server and no site can frame it.
    page.headers = {{"Content-Security-Policy",
                     "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                     "img-src data:; connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
                     "form-action 'none'"},
                    {"X-Content-Type-Options", "nosniff"},
                    {"Referrer-Policy", "no-referrer"}};
    return page;
  }
  if (!path.starts_with("/api/")) return Error(404, "There is nothing at " + path + ".");
  const std::string name = path.substr(5);
  if (name == "session") {
    try {
      const std::string code = json::parse(request.body).at("code").get<std::string>();
      // The code is emptied once traded, so the check for an empty one keeps a later request with
      // an empty code from matching it.
      if (one_time_code_.empty() || !ConstantTimeEqual(code, one_time_code_)) {
        return Error(403, "This address was used already. Start plumo-edit gui again.");
      }
    } catch (const json::exception&) {
      return Error(400, "The request needs the address's code.");
    }
    // Cleared only after the code matched, so a wrong or malformed attempt does not use it up.
    one_time_code_.clear();
    if (code_traded_) code_traded_();
    return Json(200, {{"token", token_}});
  }
  if (name == "ticket") {
    const auto now = std::chrono::steady_clock::now();
    // Expired tickets go first, so that the limit counts only those that could still open a
    // stream.
    std::erase_if(tickets_, [now](const auto& ticket) { return ticket.second <= now; });
    if (tickets_.size() >= kMostTickets) return Error(503, "Too many pages are opening at once.");
    // 16 random bytes make a ticket of 32 hex digits.
    const std::string ticket = RandomHex(16);
    tickets_[ticket] = now + kTicketLife;
    return Json(200, {{"ticket", ticket}});
  }
  // The files and the lock are the system's: a FIFO or a device at the store's name
  // could hold a read for ever. The command line refuses them too.
  if (platform_.KindOf(store_) == FileSystem::Kind::kOther) {
    return Error(422, message::NotAStore(store_));
  }
  try {
    // Call reads fields with at, get and value, which throw on a missing field or a wrong type;
    // the handler below turns that into a 400, so the calls need no checks of their own for it.
    return Call(name, request);
  } catch (const json::exception& error) {
    return Error(400, std::string("The request is malformed: ") + error.what());
  }
}

ApiReply GuiApi::Call(const std::string& name, const ApiRequest& request) {
  const bool raw_body = name == "import";
  // An import's body is the file itself and is never parsed. An empty body counts as an empty
  // object, so calls whose fields all have defaults can be sent without one.
  const json body = raw_body || request.body.empty() ? json::object() : json::parse(request.body);
  if (!body.is_object()) return Error(400, "The request is malformed: not an object.");

  // Runs a command of the command line on the store, as the command line runs it.
  auto run = [&](Command command, const EditRequest& edit, const CapturedInput& input) {
    return RunCaptured(platform_, console_, store_, command, edit, input);
  };
  // A change: made only to the store the page shows, then its new identity.
  auto change = [&](Command command, const EditRequest& edit, std::string text,
                    const std::string& identity) -> ApiReply {
    // "none" is no identity here, so a change to a store that does not exist ends with 400; init
    // is the call that makes one.
    std::optional<FileIdentity> expected = ParseIdentity(identity);
    if (!expected) return Error(400, "The request does not say which store it changes.");
    CommandOutcome outcome = run(command, edit, {std::move(text), false, expected});
    if (outcome.failure) {
      // A stale store is told from other failures by its message alone, so this text must stay the
      // one the command fails with. The page gets 409 for it and 422 for the rest.
      const bool stale = outcome.failure->text == message::StoreChanged(store_);
      return Json(stale ? 409 : 422,
                  {{"error", outcome.failure->text}, {"stale", stale}, {"notes", outcome.notes}});
    }
    // The identity is read again after the change, so the page can base its next change on it.
    return Json(200, {{"identity", StoreIdentity()}, {"notes", outcome.notes}});
  };
  auto identity = [&] { return body.at("identity").get<std::string>(); };

  if (name == "store") {
    json reply;
    reply["path"] = store_;
    reply["identity"] = StoreIdentity();
    reply["exists"] = platform_.IdentityOf(store_).has_value();
    reply["watcher_running"] = platform_.WatcherRuns(store_);
    // Without a store the reply ends here, with neither header nor settings.
    if (!reply["exists"]) return Json(200, reply);
    EditRequest edit;
    // Input marked as a terminal makes the command print the header; change marks it as none, and
    // the same command then sets it.
    CommandOutcome header = run(command::Header, edit, {"", true, std::nullopt});
    if (header.failure) return Error(422, header.failure->text);
    reply["header"] = AsText(header.output);
    json settings = json::object();
    for (std::string_view key : kPageSettings) {
      edit.key = key;
      CommandOutcome value = run(command::Get, edit, {});
      // A key that cannot be read is shown as an empty field and does not fail the whole reply.
      std::string text = value.failure ? "" : value.output;
      if (!text.empty() && text.back() == '\n') text.pop_back();
      settings[std::string(key)] = text;
    }
    reply["settings"] = settings;
    return Json(200, reply);
  }
  if (name == "entries") {
    const int64_t first = body.value("first", int64_t{0});
    const int64_t count = body.value("count", int64_t{50});
    if (first < 0 || count < 1 || count > kMostEntriesPerPage) {
      return Error(400, "Ask for 1 to " + std::to_string(kMostEntriesPerPage) + " entries.");
    }
    // Taken before the entries are read: if the store changes in between, the page holds the older
    // identity and its next change is refused, where a later one would vouch for entries it never
    // showed.
    const std::string identity_before = StoreIdentity();
    EntryPage page;
    if (auto failure = ReadEntryPage(platform_, store_, first, count,
                                     body.value("search", std::string()), &page)) {
      return Error(422, failure->text);
    }
    json listed = json::array();
    for (const ListedEntry& entry : page.listed) {
      std::string text;
      for (const std::string& line : entry.lines) text += line + "\n";
      listed.push_back({{"number", entry.number},
                        {"text", text},
                        {"never_drawn", entry.never_drawn},
                        {"cut", entry.cut}});
    }
    return Json(200, {{"identity", identity_before},
                      {"matches", page.matches},
                      {"entries", page.entries},
                      {"sigs", page.sigs},
                      {"listed", listed}});
  }
  if (name == "judge") {
    std::vector<std::string> lines = SplitInputLines(AsInput(body.at("text").get<std::string>()));
    // Any kind other than "header" is judged as an entry.
    const TextKind kind =
        body.value("kind", std::string("entry")) == "header" ? TextKind::kHeader : TextKind::kEntry;
    TextVerdict verdict = JudgeLines(lines, 1, kind);
    // An empty refusal tells the page that the text is accepted, perhaps with warnings.
    return Json(200, {{"refusal", verdict.refusal.value_or("")}, {"warnings", verdict.warnings}});
  }
  if (name == "add") {
    return change(command::Add, EditRequest(), AsInput(body.at("text").get<std::string>()),
                  identity());
  }
  // The page shows text as UTF-8: bytes that are none come to it as U+FFFD, and saving
  // what it shows would put that in their place. Such text is changed in a terminal.
  auto shown_as_stored = [&](Command print, const EditRequest& edit) {
    CommandOutcome stored = run(print, edit, {"", true, std::nullopt});
    // A failure to print counts as shown, so that the change goes ahead and reports the failure
    // itself.
    return stored.failure || IsWellFormedUtf8(stored.output);
  };
  if (name == "replace") {
    EditRequest edit;
    edit.number = body.at("number").get<int64_t>();
    if (edit.number < 1) return Error(400, "Entries are numbered from 1.");
    if (!shown_as_stored(command::Show, edit)) {
      return Error(422, message::PageCannotShowEntry(edit.number));
    }
    return change(command::Replace, edit, AsInput(body.at("text").get<std::string>()), identity());
  }
  if (name == "remove") {
    EditRequest edit;
    edit.number = body.at("number").get<int64_t>();
    if (edit.number < 1) return Error(400, "Entries are numbered from 1.");
    return change(command::Remove, edit, "", identity());
  }
  if (name == "header") {
    EditRequest edit;
    if (!shown_as_stored(command::Header, edit)) return Error(422, message::PageCannotShowHeader());
    const std::string text = body.at("text").get<std::string>();
    // AsInput leaves an empty text empty, so the flag tells the command that an empty header is
    // what the page asks for.
    edit.empty_header = text.empty();
    return change(command::Header, edit, AsInput(text), identity());
  }
  if (name == "set") {
    EditRequest edit;
    edit.key = body.at("key").get<std::string>();
    edit.value = body.at("value").get<std::string>();
    bool shown = false;
    // Only the keys the page shows can be set, whatever else the command would take.
    for (std::string_view key : kPageSettings) shown = shown || edit.key == key;
    if (!shown) return Error(400, "The page sets only MailClient, SigFile, Sig2File and Rev.");
    return change(command::Set, edit, "", identity());
  }
  if (name == "import") {
    EditRequest edit;
    // "-" names standard input, where change puts the request's body. The identity comes from a
    // header, since the raw body has no field for it.
    edit.files = {"-"};
    return change(command::Import, edit, request.body, request.identity);
  }
  if (name == "export" || name == "check" || name == "preview") {
    EditRequest edit;
    Command command = name == "export"  ? command::Export
                      : name == "check" ? command::Check
                                        : command::Preview;
    if (name == "preview") {
      // Without a number it stays 0, which passes the check below; only negative ones are refused.
      edit.number = body.value("number", int64_t{0});
      if (edit.number < 0) return Error(400, "Entries are numbered from 1.");
    }
    CommandOutcome outcome = run(command, edit, {});
    // check's findings are its output; its status alone says there were some.
    const bool findings = name == "check" && outcome.failure && outcome.failure->text.empty();
    if (outcome.failure && !findings) return Error(422, outcome.failure->text + outcome.notes);
    // Sent as the raw output, with neither AsText nor JSON, so that line ends and bytes that are
    // no UTF-8 reach the user unchanged.
    if (name == "export") return ApiReply{200, "text/plain; charset=utf-8", outcome.output, {}};
    return Json(200, {{"text", AsText(outcome.output)}, {"notes", outcome.notes}});
  }
  if (name == "init") {
    // The home store's directory is made for it, as it is this program's own.
    if (std::optional<std::string> home = platform_.HomeStore(); home && *home == store_) {
      if (int code = platform_.MakeDirectory(DirectoryOf(store_, platform_.PathSeparator()))) {
        return Error(422, message::WriteFailed(store_, code));
      }
    }
    EditRequest edit;
    edit.mail_client = body.value("mail_client", std::string());
    edit.sig_file = body.value("sig_file", std::string());
    // An empty field, or none, is the system's default.
    if (std::string sig2_file = body.value("sig2_file", std::string()); !sig2_file.empty()) {
      edit.sig2_file = sig2_file;
    }
    // Three states: no "lf" leaves both flags unset and the choice to the command, true asks for
    // LF and false for CRLF.
    if (body.contains("lf")) (body.value("lf", false) ? edit.lf : edit.crlf) = true;
    // Run without change, since there is no identity yet that the page could name.
    CommandOutcome outcome = run(command::Init, edit, {});
    if (outcome.failure) return Error(422, outcome.failure->text);
    return Json(200, {{"identity", StoreIdentity()}, {"notes", outcome.notes}});
  }
  return Error(404, "There is no call " + name + ".");
}

std::string RandomHex(size_t bytes) {
  std::random_device source;
  std::string text;
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < bytes; ++i) {
    // The low 8 bits of each draw become two digits, the high half first: 0xA3 gives "a3".
    const unsigned byte = source() & 0xFF;
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

}  // namespace plumo
