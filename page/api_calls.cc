#include "page/api_calls.h"

#include <cinttypes>
#include <cstdio>
#include <optional>

#include "clients/client_cards.h"
#include "clients/client_detection.h"
#include "clients/client_wiring.h"
#include "clients/installed_clients.h"
#include "edits/commands.h"
#include "edits/entry_page.h"
#include "edits/entry_text.h"
#include "edits/input_lines.h"
#include "edits/login_start.h"
#include "edits/text_bytes.h"
#include "edits/watcher_control.h"
#include "page/captured_command.h"
#include "page/gui_api.h"
#include "page/gui_page.h"
#include "page/home_expansion.h"
#include "store/files_keys.h"
#include "store/line_rules.h"
#include "store/path.h"
#include "store/utf8.h"

namespace plumo {

namespace {

using nlohmann::json;

// Bodies the page sends: a fortune file to import, the largest; JSON of a few fields,
// an entry's text at most; the session's code.
constexpr uint64_t kLargestUpload = 64ull << 20;
constexpr uint64_t kLargestJson = 1 << 20;
constexpr uint64_t kLargestSessionBody = 4 << 10;
// Entries a page asks for at a time: enough for a screen, never the whole store.
constexpr int64_t kMostEntriesPerPage = 500;
constexpr std::chrono::seconds kTicketLife{30};
constexpr size_t kMostTickets = 64;

// What a setting's value is: the page shows a flag as a checkbox, and expands ~ in the
// others, which the file format cannot.
enum class SettingKind { kProgram, kPath, kFlag };

// A [Files] key the page shows and sets, as the page shows it.
struct PageSetting {
  std::string_view key;
  std::string_view label;
  std::string_view init_field;  // its field in /api/init's body; empty when init sets none
  SettingKind kind;
};

// The settings the page may change: it builds its rows from this list, which /api/store
// sends. Sigs follows the entries by itself, so the page does not set it.
constexpr PageSetting kPageSettings[] = {
    {kMailClientKey, "Mail client", "mail_client", SettingKind::kProgram},
    {kSigFileKey, "Signature file", "sig_file", SettingKind::kPath},
    {kSig2FileKey, "Second signature file", "sig2_file", SettingKind::kPath},
    {kRevKey, "Rev (the entry above the header)", "", SettingKind::kFlag},
};

std::string_view KindName(SettingKind kind) {
  switch (kind) {
    case SettingKind::kProgram:
      return "program";
    case SettingKind::kPath:
      return "path";
    case SettingKind::kFlag:
      return "flag";
  }
  return "";
}

std::string IdentityText(const std::optional<FileIdentity>& identity) {
  if (!identity) return "none";
  // Every field, since a change is refused unless the whole identity is as the page saw it.
  char text[120];
  std::snprintf(text, sizeof text, "%" PRIx64 ".%" PRIx64 ".%" PRIx64 ".%" PRIx64 ".%" PRIx64,
                identity->device, identity->index, identity->size,
                static_cast<uint64_t>(identity->modified), identity->names);
  return text;
}

std::optional<FileIdentity> ParseIdentity(const std::string& text) {
  FileIdentity identity;
  uint64_t modified = 0;
  int end = 0;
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
  if (text.empty() || text.back() == '\n') return text;
  return text + "\n";
}

// What a command printed, with LF line ends for the page.
std::string AsText(const std::string& output) {
  std::string text;
  text.reserve(output.size());
  for (size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n') continue;
    text += output[i];
  }
  return text;
}

// The input of a command that is to print what it would otherwise read, as at a terminal.
CapturedInput AtTerminal() {
  CapturedInput input;
  input.terminal = true;
  return input;
}

// Runs a command of the command line on the store, as the command line runs it.
CommandOutcome Run(CallScope& scope, Command command, const EditRequest& edit,
                   const CapturedInput& input) {
  return RunCaptured(scope.platform, scope.console, scope.store, command, edit, input);
}

// What the page hands a command as its standard input, and what the user knows it as.
struct PageText {
  std::string text;
  std::optional<std::string> typed_as;
};

// A change: made only to the store the page shows, then its new identity.
ApiReply Change(CallScope& scope, Command command, const EditRequest& edit, PageText input,
                const std::string& identity) {
  std::optional<FileIdentity> expected = ParseIdentity(identity);
  if (!expected) return ErrorReply(400, "The request does not say which store it changes.");
  CommandOutcome outcome =
      Run(scope, command, edit, {std::move(input.text), false, expected, input.typed_as});
  if (outcome.failure) {
    const bool stale = outcome.failure->kind == EditFailure::Kind::kStoreChanged;
    return JsonReply(
        stale ? 409 : 422,
        {{"error", outcome.failure->text}, {"stale", stale}, {"notes", outcome.notes}});
  }
  return JsonReply(
      200, {{"identity", StoreIdentityOf(scope.platform, scope.store)}, {"notes", outcome.notes}});
}

// A change's reply with `note` before what the command said, when it was made.
ApiReply WithNote(ApiReply reply, const std::string& note) {
  if (note.empty() || reply.status != 200) return reply;
  json answer = json::parse(reply.body);
  answer["notes"] = note + "\n" + answer["notes"].get<std::string>();
  return JsonReply(200, answer);
}

std::string IdentityField(CallScope& scope) { return scope.body.at("identity").get<std::string>(); }
std::string TextField(CallScope& scope) { return scope.body.at("text").get<std::string>(); }

// The page shows text as UTF-8: bytes that are none come to it as U+FFFD, and saving
// what it shows would put that in their place. Such text is changed in a terminal.
bool ShownAsStored(CallScope& scope, Command print, const EditRequest& edit) {
  CommandOutcome stored = Run(scope, print, edit, AtTerminal());
  return stored.failure || IsWellFormedUtf8(stored.output);
}

// A store read that prints text: check's findings are its output; its status alone says
// there were some.
ApiReply Printed(CallScope& scope, Command command, const EditRequest& edit) {
  CommandOutcome outcome = Run(scope, command, edit, {});
  const bool findings = outcome.failure && outcome.failure->kind == EditFailure::Kind::kFindings;
  if (outcome.failure && !findings) return ErrorReply(422, outcome.failure->text + outcome.notes);
  return JsonReply(200, {{"text", AsText(outcome.output)}, {"notes", outcome.notes}});
}

std::optional<int64_t> EntryNumber(CallScope& scope) {
  const int64_t number = scope.body.at("number").get<int64_t>();
  if (number < 1) return std::nullopt;
  return number;
}

ApiReply NotNumbered() { return ErrorReply(400, "Entries are numbered from 1."); }

// The page's own files. The script and the style are files of their own, so that the
// policy allows no inline script or style.
ApiReply PageFile(std::string_view content_type, std::string_view content) {
  ApiReply reply{200, std::string(content_type), std::string(content), {}};
  reply.headers = {
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
       "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
       "form-action 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"}};
  return reply;
}

ApiReply Page(CallScope&) { return PageFile("text/html; charset=utf-8", kGuiPage); }
ApiReply Script(CallScope&) { return PageFile("text/javascript; charset=utf-8", kGuiScript); }
ApiReply Style(CallScope&) { return PageFile("text/css; charset=utf-8", kGuiStyle); }
ApiReply Icon(CallScope&) { return PageFile("image/svg+xml", kGuiIcon); }

// The server opens the stream itself (GuiApi::AdmitsEvents); nothing else answers it.
ApiReply Events(CallScope&) { return ErrorReply(403, "This page has no session."); }

ApiReply Session(CallScope& scope) {
  PageSession& session = scope.session;
  try {
    const std::string code = json::parse(scope.request.body).at("code").get<std::string>();
    if (session.one_time_code.empty() || !ConstantTimeEqual(code, session.one_time_code)) {
      return ErrorReply(403, "This address was used already. Start plumo-edit gui again.");
    }
  } catch (const json::exception&) {
    return ErrorReply(400, "The request needs the address's code.");
  }
  session.one_time_code.clear();
  if (session.code_traded) session.code_traded();
  return JsonReply(200, {{"token", session.token}});
}

ApiReply Ticket(CallScope& scope) {
  auto& tickets = scope.session.tickets;
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(tickets, [now](const auto& ticket) { return ticket.second <= now; });
  if (tickets.size() >= kMostTickets) return ErrorReply(503, "Too many pages are opening at once.");
  const std::string ticket = RandomHex(16);
  tickets[ticket] = now + kTicketLife;
  return JsonReply(200, {{"ticket", ticket}});
}

json SettingRows() {
  json rows = json::array();
  for (const PageSetting& setting : kPageSettings) {
    rows.push_back({{"key", setting.key},
                    {"label", setting.label},
                    {"init", setting.init_field},
                    {"kind", KindName(setting.kind)}});
  }
  return rows;
}

// What a new store made by the page holds where the page names nothing: a signature file
// beside the store, which every mail client can be pointed at, and the system's second
// file (Linux's /dev/null), so that nothing is printed on a terminal.
std::string NewSigFile(CallScope& scope) {
  const char separator = scope.platform.PathSeparator();
  std::string store = scope.store;
  if (!scope.platform.IsAbsolute(store)) {
    store = JoinPath(scope.platform.WorkingDirectory().value_or(""), store, separator);
  }
  return JoinPath(DirectoryOf(store, separator), "signature.txt", separator);
}

ApiReply Store(CallScope& scope) {
  json reply;
  reply["path"] = scope.store;
  reply["identity"] = StoreIdentityOf(scope.platform, scope.store);
  reply["exists"] = scope.platform.IdentityOf(scope.store).has_value();
  reply["watcher_running"] = scope.platform.WatcherRuns(scope.store);
  reply["setting_rows"] = SettingRows();
  reply["line_limit"] = kSignatureLineLimit;
  if (!reply["exists"]) {
    reply["defaults"] = {{"sig_file", NewSigFile(scope)},
                         {"sig2_file", scope.console.NewStoreDefaults().sig2_file}};
    return JsonReply(200, reply);
  }
  EditRequest edit;
  CommandOutcome header = Run(scope, command::Header, edit, AtTerminal());
  if (header.failure) return ErrorReply(422, header.failure->text);
  reply["header"] = AsText(header.output);
  json settings = json::object();
  for (const PageSetting& setting : kPageSettings) {
    edit.key = setting.key;
    CommandOutcome value = Run(scope, command::Get, edit, {});
    std::string text = value.failure ? "" : value.output;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    settings[std::string(setting.key)] = text;
  }
  reply["settings"] = settings;
  return JsonReply(200, reply);
}

ApiReply Entries(CallScope& scope) {
  const int64_t first = scope.body.value("first", int64_t{0});
  const int64_t count = scope.body.value("count", int64_t{50});
  if (first < 0 || count < 1 || count > kMostEntriesPerPage) {
    return ErrorReply(400, "Ask for 1 to " + std::to_string(kMostEntriesPerPage) + " entries.");
  }
  const std::string identity_before = StoreIdentityOf(scope.platform, scope.store);
  EntryPage page;
  if (auto failure = ReadEntryPage(scope.platform, scope.store, first, count,
                                   scope.body.value("search", std::string()),
                                   scope.body.value("tag", std::string()), &page)) {
    return ErrorReply(422, failure->text);
  }
  json listed = json::array();
  for (const ListedEntry& entry : page.listed) {
    std::string text;
    for (const std::string& line : entry.lines) text += line + "\n";
    listed.push_back({{"number", entry.number},
                      {"text", text},
                      {"never_drawn", entry.never_drawn},
                      {"cut", entry.cut},
                      {"tags", entry.tags}});
  }
  return JsonReply(200, {{"identity", identity_before},
                         {"matches", page.matches},
                         {"entries", page.entries},
                         {"sigs", page.sigs},
                         {"listed", listed}});
}

ApiReply Judge(CallScope& scope) {
  std::vector<std::string> lines = SplitInputLines(AsInput(TextField(scope)));
  const TextKind kind = scope.body.value("kind", std::string("entry")) == "header"
                            ? TextKind::kHeader
                            : TextKind::kEntry;
  TextVerdict verdict = JudgeLines(lines, 1, kind);
  // As the change itself would refuse it, before the user saves.
  if (auto no_text = NoTextWithin(TextField(scope), 0)) {
    verdict.refusal = message::TypedNotText("the text", *no_text);
  }
  return JsonReply(200,
                   {{"refusal", verdict.refusal.value_or("")}, {"warnings", verdict.warnings}});
}

ApiReply Add(CallScope& scope) {
  return Change(scope, command::Add, EditRequest(), {AsInput(TextField(scope)), "The entry's text"},
                IdentityField(scope));
}

ApiReply Replace(CallScope& scope) {
  EditRequest edit;
  std::optional<int64_t> number = EntryNumber(scope);
  if (!number) return NotNumbered();
  edit.number = *number;
  if (!ShownAsStored(scope, command::Show, edit)) {
    return ErrorReply(422, message::PageCannotShowEntry(edit.number));
  }
  return Change(scope, command::Replace, edit, {AsInput(TextField(scope)), "The entry's text"},
                IdentityField(scope));
}

ApiReply Remove(CallScope& scope) {
  EditRequest edit;
  std::optional<int64_t> number = EntryNumber(scope);
  if (!number) return NotNumbered();
  edit.number = *number;
  return Change(scope, command::Remove, edit, {}, IdentityField(scope));
}

// {"number", "tags": [names, with or without '#'], "identity"}.
ApiReply EditTags(CallScope& scope, Command command) {
  EditRequest edit;
  std::optional<int64_t> number = EntryNumber(scope);
  if (!number) return NotNumbered();
  edit.number = *number;
  edit.tags = scope.body.at("tags").get<std::vector<std::string>>();
  if (edit.tags.empty()) return ErrorReply(400, "Name a tag.");
  return Change(scope, command, edit, {}, IdentityField(scope));
}

ApiReply TagEntry(CallScope& scope) { return EditTags(scope, command::Tag); }
ApiReply UntagEntry(CallScope& scope) { return EditTags(scope, command::Untag); }

ApiReply Header(CallScope& scope) {
  EditRequest edit;
  if (!ShownAsStored(scope, command::Header, edit)) {
    return ErrorReply(422, message::PageCannotShowHeader());
  }
  const std::string text = TextField(scope);
  edit.empty_header = text.empty();
  return Change(scope, command::Header, edit, {AsInput(text), "The header's text"},
                IdentityField(scope));
}

// "MailClient, SigFile, Sig2File and Rev".
std::string SettingKeysText() {
  std::string text;
  const size_t count = std::size(kPageSettings);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += i + 1 == count ? " and " : ", ";
    text += kPageSettings[i].key;
  }
  return text;
}

const PageSetting* FindPageSetting(const std::string& key) {
  for (const PageSetting& setting : kPageSettings) {
    if (key == setting.key) return &setting;
  }
  return nullptr;
}

ApiReply Set(CallScope& scope) {
  EditRequest edit;
  edit.key = scope.body.at("key").get<std::string>();
  edit.value = scope.body.at("value").get<std::string>();
  const PageSetting* setting = FindPageSetting(edit.key);
  if (!setting) return ErrorReply(400, "The page sets only " + SettingKeysText() + ".");
  ExpandedHome expanded;
  if (setting->kind == SettingKind::kFlag) {
    // plumo reads any other value as 0, whatever was meant.
    if (edit.value != "0" && edit.value != "1") {
      return ErrorReply(422, message::PageFlagRefused(edit.key));
    }
  } else {
    expanded = ExpandHome(scope.console, edit.value);
    edit.value = expanded.value;
  }
  if (!ShownAsStored(scope, command::Get, edit)) {
    return ErrorReply(422, message::PageCannotShowSetting(edit.key));
  }
  return WithNote(Change(scope, command::Set, edit, {}, IdentityField(scope)), expanded.warning);
}

ApiReply Import(CallScope& scope) {
  EditRequest edit;
  edit.files = {"-"};
  return Change(scope, command::Import, edit, {scope.request.body, "The file to import"},
                scope.request.identity);
}

ApiReply Export(CallScope& scope) {
  CommandOutcome outcome = Run(scope, command::Export, EditRequest(), {});
  if (outcome.failure) return ErrorReply(422, outcome.failure->text + outcome.notes);
  // The store's bytes as they are, in whatever encoding: no charset is claimed.
  return ApiReply{200, "text/plain", outcome.output, {}};
}

// Check's findings name store lines ("STORE:12: error: ..."); the page links each to the
// entry that holds it, as "entry_of_line".
ApiReply Check(CallScope& scope) {
  ApiReply reply = Printed(scope, command::Check, EditRequest());
  if (reply.status != 200) return reply;
  json answer = json::parse(reply.body);
  const std::string text = answer["text"].get<std::string>();
  const std::string prefix = scope.store + ":";
  std::vector<int64_t> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (line.starts_with(prefix)) {
      int64_t number = 0;
      if (std::sscanf(std::string(line.substr(prefix.size())).c_str(), "%" SCNd64 ":", &number) ==
              1 &&
          number > 0) {
        lines.push_back(number);
      }
    }
    start = end + 1;
  }
  std::vector<int64_t> entries;
  json of_line = json::object();
  if (!EntriesOfLines(scope.platform, scope.store, lines, &entries)) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (entries[i] > 0) of_line[std::to_string(lines[i])] = entries[i];
    }
  }
  answer["entry_of_line"] = of_line;
  return JsonReply(200, answer);
}

// With a message ("to", "from", "kind"), chosen by the store's rules; "notes" says which.
ApiReply Preview(CallScope& scope) {
  EditRequest edit;
  edit.number = scope.body.value("number", int64_t{0});
  if (edit.number < 0) return NotNumbered();
  edit.to = scope.body.value("to", std::vector<std::string>());
  edit.from = scope.body.value("from", std::string());
  edit.kind = scope.body.value("kind", std::string());
  if (edit.number > 0 && (!edit.to.empty() || !edit.from.empty() || !edit.kind.empty())) {
    return ErrorReply(400, "Preview an entry, or a message, not both.");
  }
  return Printed(scope, command::Preview, edit);
}

ApiReply Rules(CallScope& scope) { return Printed(scope, command::Rules, EditRequest()); }

ApiReply SetRules(CallScope& scope) {
  if (!ShownAsStored(scope, command::Rules, EditRequest())) {
    return ErrorReply(422, message::PageCannotShowRules());
  }
  EditRequest edit;
  edit.new_rules = "-";
  return Change(scope, command::Rules, edit, {AsInput(TextField(scope)), "The rules' text"},
                IdentityField(scope));
}

ApiReply Init(CallScope& scope) {
  // The home store's directory is made for it, as it is this program's own.
  if (std::optional<std::string> home = scope.platform.HomeStore(); home && *home == scope.store) {
    if (int code = scope.platform.MakeDirectory(
            DirectoryOf(scope.store, scope.platform.PathSeparator()))) {
      return ErrorReply(422, message::WriteFailed(scope.store, code));
    }
  }
  std::string warnings;
  auto expand = [&](const std::string& field) {
    ExpandedHome expanded = ExpandHome(scope.console, scope.body.value(field, std::string()));
    if (!expanded.warning.empty()) warnings += expanded.warning + "\n";
    return expanded.value;
  };
  EditRequest edit;
  edit.mail_client = expand("mail_client");
  edit.sig_file = expand("sig_file");
  if (edit.sig_file.empty()) edit.sig_file = NewSigFile(scope);
  // An empty field, or none, is the system's default.
  if (std::string sig2_file = expand("sig2_file"); !sig2_file.empty()) edit.sig2_file = sig2_file;
  if (scope.body.contains("lf")) (scope.body.value("lf", false) ? edit.lf : edit.crlf) = true;
  CommandOutcome outcome = Run(scope, command::Init, edit, {});
  if (outcome.failure) return ErrorReply(422, outcome.failure->text);
  return JsonReply(200, {{"identity", StoreIdentityOf(scope.platform, scope.store)},
                         {"notes", warnings + outcome.notes}});
}

json CardJson(const ClientCard& card) {
  json wire = nullptr;
  if (card.wire) {
    wire = {{"file", card.wire->file},
            {"line", card.wire->line},
            {"replaces", card.wire->replaces},
            {"backup", card.wire->backup}};
  }
  return {{"id", card.id},
          {"name", card.name},
          {"account", card.account},
          {"reads", card.reads ? json(*card.reads) : json(nullptr)},
          {"state", StateName(card.state)},
          {"summary", card.summary},
          {"steps", card.steps},
          {"separator", card.separator},
          {"wire", wire}};
}

// Reads the clients' files only; slow on a cold disk, so it is the readers' work.
ApiReply MailClients(CallScope& scope) {
  const UserFolders folders = UserFoldersOf(scope.console, scope.platform);
  const StoreFiles store = StoreFilesOf(scope.platform, scope.store);
  json clients = json::array();
  for (const FoundClient& client : DetectMailClients(scope.platform, folders)) {
    clients.push_back(CardJson(CardOf(scope.platform, folders, store, client)));
  }
  return JsonReply(200, {{"clients", clients}});
}

// The mail clients' programs on PATH, for a new store's choice: those plumo may start,
// and those that run in a terminal, which get their signature from their card instead.
ApiReply InstalledClientPrograms(CallScope& scope) {
  json clients = json::array();
  for (const InstalledClient& client : InstalledClients(scope.platform)) {
    clients.push_back({{"name", ClientName(client.kind)},
                       {"path", client.path},
                       {"terminal", client.in_terminal}});
  }
  return JsonReply(200, {{"clients", clients}});
}

// The click on a card: made only as the user saw it, the file and the line confirmed.
ApiReply WireClient(CallScope& scope) {
  const std::string id = scope.body.at("id").get<std::string>();
  const std::string file = scope.body.at("file").get<std::string>();
  const std::string line = scope.body.at("line").get<std::string>();
  const UserFolders folders = UserFoldersOf(scope.console, scope.platform);
  const StoreFiles store = StoreFilesOf(scope.platform, scope.store);
  for (const FoundClient& client : DetectMailClients(scope.platform, folders)) {
    if (client.id != id) continue;
    std::string backup;
    std::optional<WiringFailure> failure =
        ApplyWiring(scope.platform, folders, store, client, file, line, &backup);
    if (!failure) return JsonReply(200, {{"done", true}, {"backup", backup}});
    const bool stale = failure->kind == WiringFailure::Kind::kStale;
    return JsonReply(stale ? 409 : 422, {{"error", failure->text}, {"stale", stale}});
  }
  return JsonReply(409, {{"error", "That mail client's settings are no longer found: look again."},
                         {"stale", true}});
}

// The watcher of the store as the page shows it: whether it runs, what starts it at
// login and what could, and the last signature written.
json WatcherState(CallScope& scope) {
  json state;
  state["running"] = scope.platform.WatcherRuns(AbsoluteStorePath(scope.platform, scope.store));
  LoginChoices login = ReadLoginStart(scope.platform, scope.console, scope.store);
  state["login"] = login.in_place ? json{{"kind", LoginKindName(login.in_place->kind)},
                                         {"path", login.in_place->path}}
                                  : json(nullptr);
  state["login_possible"] = json::array();
  for (LoginKind kind : login.possible) state["login_possible"].push_back(LoginKindName(kind));
  std::optional<LastSignature> last = ReadLastSignature(scope.platform, scope.store);
  state["last"] =
      last ? json{{"file", last->file}, {"time", last->time}, {"text", last->text}} : json(nullptr);
  return state;
}

// The state after a watcher's action; with its failure's text in "error" when it failed.
ApiReply WatcherReply(CallScope& scope, const std::optional<EditFailure>& failure) {
  json state = WatcherState(scope);
  if (!failure) return JsonReply(200, state);
  state["error"] = failure->text;
  return JsonReply(422, state);
}

ApiReply Watcher(CallScope& scope) { return WatcherReply(scope, std::nullopt); }

ApiReply WatcherStart(CallScope& scope) {
  return WatcherReply(scope, StartStoreWatcher(scope.platform, scope.store));
}

ApiReply WatcherStop(CallScope& scope) {
  return WatcherReply(scope, StopStoreWatcher(scope.platform, scope.store));
}

// {"on": true|false, "kind": "systemd"|"autostart" (optional: the first possible)}
ApiReply WatcherLogin(CallScope& scope) {
  const bool on = scope.body.at("on").get<bool>();
  std::optional<LoginKind> kind;
  if (scope.body.contains("kind")) {
    kind = LoginKindNamed(scope.body.at("kind").get<std::string>());
    if (!kind) return ErrorReply(400, "Start at login by systemd, autostart or startup.");
  }
  return WatcherReply(scope, SetLoginStart(scope.platform, scope.console, scope.store, on, kind));
}

using enum ApiWork;
using enum CallGuard;

// method, path, guard, work, body limit, json body, on the store, answer.
constexpr ApiCall kCalls[] = {
    {"GET", "/", kNone, kAtOnce, 0, false, false, Page},
    {"GET", "/index.html", kNone, kAtOnce, 0, false, false, Page},
    {"GET", "/gui_page.js", kNone, kAtOnce, 0, false, false, Script},
    {"GET", "/gui_page.css", kNone, kAtOnce, 0, false, false, Style},
    {"GET", "/plumo.svg", kNone, kAtOnce, 0, false, false, Icon},
    {"POST", "/api/session", kCode, kAtOnce, kLargestSessionBody, false, false, Session},
    {"POST", "/api/ticket", kToken, kAtOnce, kLargestJson, false, false, Ticket},
    {"GET", "/api/events", kTicket, kAtOnce, 0, false, false, Events},
    {"POST", "/api/judge", kToken, kAtOnce, kLargestJson, true, true, Judge},
    {"POST", "/api/store", kToken, kRead, kLargestJson, true, true, Store},
    {"POST", "/api/entries", kToken, kRead, kLargestJson, true, true, Entries},
    {"POST", "/api/export", kToken, kRead, kLargestJson, true, true, Export},
    {"POST", "/api/check", kToken, kRead, kLargestJson, true, true, Check},
    {"POST", "/api/preview", kToken, kRead, kLargestJson, true, true, Preview},
    {"POST", "/api/rules", kToken, kRead, kLargestJson, true, true, Rules},
    {"POST", "/api/add", kToken, kChange, kLargestJson, true, true, Add},
    {"POST", "/api/replace", kToken, kChange, kLargestJson, true, true, Replace},
    {"POST", "/api/remove", kToken, kChange, kLargestJson, true, true, Remove},
    {"POST", "/api/tag", kToken, kChange, kLargestJson, true, true, TagEntry},
    {"POST", "/api/untag", kToken, kChange, kLargestJson, true, true, UntagEntry},
    {"POST", "/api/header", kToken, kChange, kLargestJson, true, true, Header},
    {"POST", "/api/set", kToken, kChange, kLargestJson, true, true, Set},
    {"POST", "/api/set-rules", kToken, kChange, kLargestJson, true, true, SetRules},
    {"POST", "/api/import", kToken, kChange, kLargestUpload, false, true, Import},
    {"POST", "/api/init", kToken, kChange, kLargestJson, true, true, Init},
    {"POST", "/api/mail-clients", kToken, kRead, kLargestJson, true, false, MailClients},
    {"POST", "/api/installed-clients", kToken, kRead, kLargestJson, true, false,
     InstalledClientPrograms},
    {"POST", "/api/wire-client", kToken, kChange, kLargestJson, true, true, WireClient},
    {"POST", "/api/watcher", kToken, kSystem, kLargestJson, true, true, Watcher},
    {"POST", "/api/watcher-start", kToken, kSystem, kLargestJson, true, true, WatcherStart},
    {"POST", "/api/watcher-stop", kToken, kSystem, kLargestJson, true, true, WatcherStop},
    {"POST", "/api/watcher-login", kToken, kSystem, kLargestJson, true, true, WatcherLogin},
};

}  // namespace

std::span<const ApiCall> ApiCalls() { return kCalls; }

const ApiCall* FindCall(std::string_view path) {
  for (const ApiCall& call : kCalls) {
    if (call.path == path) return &call;
  }
  return nullptr;
}

ApiReply JsonReply(int status, const json& value) {
  // Bytes of the store that are no UTF-8 are shown as U+FFFD rather than refused.
  return ApiReply{
      status, "application/json", value.dump(-1, ' ', false, json::error_handler_t::replace), {}};
}

ApiReply ErrorReply(int status, const std::string& text) {
  return JsonReply(status, {{"error", text}});
}

std::string StoreIdentityOf(Platform& platform, const std::string& store) {
  return IdentityText(platform.IdentityOf(store));
}

bool ConstantTimeEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace plumo
