/*
 * Exercises the page's API with no network: each test builds a request by hand, passes it to a
 * GuiApi that works on a fake platform and console, and checks the status, the reply and the bytes
 * the store holds afterwards. The fixture starts every test with the same two-entry store in the
 * fake's file map, so a test may rewrite that file to play a change made elsewhere. Changes to an
 * existing store carry the identity last read from it, which is why most tests ask for a new one
 * before each change. A second fixture, at the end, adds a program that stands for the watcher.
 */
#include "page/gui_api.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "edits/messages.h"
#include "edits/rules_edit.h"
#include "page/gui_page.h"
#include "platform/fake_console.h"
#include "platform/fake_platform.h"
#include "store/line_rules.h"

namespace plumo {
namespace {

using nlohmann::json;

const std::string kPath = "/home/user/Plumo.ini";
// Must name the port the fixture gives to GuiApi, 8080, or every request built with it would be
// refused with 403.
const std::string kHost = "127.0.0.1:8080";
const std::string kToken = "the-token";

std::string Store(const std::string& entries, int sigs) {
  return "[Files]\nMailClient=mutt\nSigFile=sig.txt\nSigs=" + std::to_string(sigs) +
         "\nRev=0\n[Header]\n-- \n;\n[Body]\n;\n" + entries;
}

class GuiApiTest : public ::testing::Test {
 protected:
  // The code and the token are fixed texts here, so that tests can send the right one, a wrong one
  // or none.
  GuiApiTest() : api(platform, console, kPath, 8080, "the-code", kToken) {
    platform.files[kPath] = Store("one\n;\ntwo a\ntwo b\n;\n", 2);
  }

  // Sends what the page itself would send: a POST with the server's own origin and a JSON body.
  // The field after the token, left empty here, carries the store's identity for import alone,
  // whose body is the file itself; the other changes carry it inside the JSON.
  ApiReply Post(const std::string& name, const json& body, const std::string& token = kToken) {
    return api.Handle({"POST", "/api/" + name, kHost, "http://" + kHost, token, "", body.dump()});
  }
  // For calls that must succeed. The status is checked with EXPECT since ASSERT cannot be used in
  // a function that returns a value; the body is in the message, so a refusal shows its reason
  // before the caller trips over the absent fields.
  json PostJson(const std::string& name, const json& body = json::object()) {
    ApiReply reply = Post(name, body);
    EXPECT_EQ(reply.status, 200) << name << ": " << reply.body;
    return json::parse(reply.body);
  }
  // Asks the server anew each time. An identity kept from before a change no longer matches the
  // store, and the next change made with it gets 409.
  std::string Identity() { return PostJson("store")["identity"]; }

  FakePlatform platform;
  FakeConsole console;
  // Declared after the two fakes because it is built with references to them: members are built in
  // this order and destroyed in the reverse one.
  GuiApi api;
};

// The token is empty in each request, as the page has none yet. A wrong code does not use up the
// right one, which still works after it; a second use of the right one gets 403. A body that is
// not JSON is a 400 even when the code is already spent.
TEST_F(GuiApiTest, TheOneTimeCodeGivesTheTokenOnce) {
  EXPECT_EQ(Post("session", {{"code", "wrong"}}, "").status, 403);
  ApiReply first = Post("session", {{"code", "the-code"}}, "");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(json::parse(first.body)["token"], kToken);
  EXPECT_EQ(Post("session", {{"code", "the-code"}}, "").status, 403);
  EXPECT_EQ(api.Handle({"POST", "/api/session", kHost, "", "", "", "{"}).status, 400);
}

TEST_F(GuiApiTest, OnlyItsOwnHostIsAnswered) {
  // Each of these differs from an accepted host in one way: another name, another port, no port,
  // nothing at all, the right text with more after it, and the IPv6 loopback. The comparison
  // therefore has to cover the whole header, port included, and not just its beginning.
  for (const std::string host : {"evil.example:8080", "127.0.0.1:8081", "localhost", "",
                                 "127.0.0.1:8080.evil.example", "[::1]:8080"}) {
    EXPECT_EQ(api.Handle({"GET", "/", host, "", "", "", ""}).status, 403) << host;
    EXPECT_EQ(api.Handle({"POST", "/api/store", host, "", kToken, "", ""}).status, 403) << host;
  }
  for (const std::string host : {"127.0.0.1:8080", "localhost:8080"}) {
    EXPECT_EQ(api.Handle({"GET", "/", host, "", "", "", ""}).status, 200) << host;
    EXPECT_EQ(api.Handle({"POST", "/api/store", host, "", kToken, "", ""}).status, 200) << host;
  }
}

TEST_F(GuiApiTest, AForeignOriginIsRefused) {
  // An origin must match in scheme, host and port: the last two differ from the accepted one only
  // in the port and only in the scheme. "null" is what browsers send for a page with no origin of
  // its own. The right token is sent each time, so the 403 comes from the origin alone.
  for (const std::string origin :
       {"http://evil.example", "null", "http://127.0.0.1:9999", "https://127.0.0.1:8080"}) {
    ApiReply reply = api.Handle({"POST", "/api/add", kHost, origin, kToken, "", "{}"});
    EXPECT_EQ(reply.status, 403) << origin;
  }
  EXPECT_EQ(platform.files[kPath], Store("one\n;\ntwo a\ntwo b\n;\n", 2));
}

TEST_F(GuiApiTest, EveryCallNeedsTheToken) {
  for (const std::string name :
       {"store",         "entries",      "add",           "replace",
        "remove",        "header",       "set",           "import",
        "export",        "preview",      "check",         "init",
        "judge",         "rules",        "set-rules",     "tag",
        "untag",         "mail-clients", "wire-client",   "watcher",
        "watcher-start", "watcher-stop", "watcher-login", "installed-clients"}) {
    EXPECT_EQ(Post(name, json::object(), "").status, 403) << name;
    // Has the right length and differs from the token in the case of its last letter, so a
    // comparison that stops early or ignores case would let it through.
    EXPECT_EQ(Post(name, json::object(), "the-tokeN").status, 403) << name;
  }
  EXPECT_EQ(Post("ticket", json::object(), "").status, 403);
  for (const std::string name : {"store", "add", "import", "ticket", "session"}) {
    // Refused from the header alone: no body is read for it.
    EXPECT_TRUE(api.Screen({"POST", "/api/" + name, kHost, "http://evil", kToken, "", ""})) << name;
    // Screen also judges the method: these paths are answered to POST only, so a GET with the
    // right host and token is still refused.
    EXPECT_TRUE(api.Screen({"GET", "/api/" + name, kHost, "", kToken, "", ""})) << name;
  }
  // Screen returns the refusal, so true means refused. Import needs the token before its large
  // body is read, while session passes without one, since it is the call that hands the token out.
  EXPECT_TRUE(api.Screen({"POST", "/api/import", kHost, "", "", "", ""}));
  EXPECT_FALSE(api.Screen({"POST", "/api/import", kHost, "", kToken, "", ""}));
  EXPECT_FALSE(api.Screen({"POST", "/api/session", kHost, "", "", "", ""}));
}

// The token never is in an address: a stream of events needs a ticket, good once and
// only from the page's own host.
TEST_F(GuiApiTest, TheEventStreamTakesATicketOnce) {
  EXPECT_FALSE(api.AdmitsEvents({"GET", "/api/events?token=" + kToken, kHost, "", "", "", ""}));
  // An empty ticket must match nothing, even while no ticket has been given out.
  EXPECT_FALSE(api.AdmitsEvents({"GET", "/api/events?ticket=", kHost, "", "", "", ""}));
  const std::string ticket = PostJson("ticket")["ticket"];
  const std::string other = PostJson("ticket")["ticket"];
  EXPECT_NE(ticket, other);
  // A request refused for its host or its method does not spend the ticket: the same one is still
  // accepted below, on the first request that is right in everything.
  EXPECT_FALSE(
      api.AdmitsEvents({"GET", "/api/events?ticket=" + ticket, "evil:8080", "", "", "", ""}));
  EXPECT_FALSE(api.AdmitsEvents({"POST", "/api/events?ticket=" + ticket, kHost, "", "", "", ""}));
  EXPECT_TRUE(api.AdmitsEvents({"GET", "/api/events?ticket=" + ticket, kHost, "", "", "", ""}));
  EXPECT_FALSE(api.AdmitsEvents({"GET", "/api/events?ticket=" + ticket, kHost, "", "", "", ""}));
  // Tickets are independent: spending the first leaves the second good, so two streams can be
  // opened from tickets taken one after the other.
  EXPECT_TRUE(api.AdmitsEvents({"GET", "/api/events?ticket=" + other, kHost, "", "", "", ""}));
}

TEST_F(GuiApiTest, BodiesAreCappedByWhatEachCallNeeds) {
  // The limits are written out rather than read from the table, so a change to a row shows up
  // here. They are 64 MiB for a file to import, 1 MiB for the JSON calls listed, 4 KiB for the
  // code, and 0 where a request has no body to read. The query is cut off before the lookup, as
  // "/api/entries?x" has the limit of "/api/entries".
  const struct {
    std::string target;
    uint64_t limit;
  } kLimits[] = {{"/api/import", 64ull << 20},
                 {"/api/add", 1 << 20},
                 {"/api/entries?x", 1 << 20},
                 {"/api/session", 4 << 10},
                 {"/", 0},
                 {"/api/events?ticket=t", 0}};
  for (const auto& [target, limit] : kLimits) EXPECT_EQ(GuiApi::BodyLimit(target), limit) << target;
}

TEST_F(GuiApiTest, StoreWorkIsToldFromWhatNeedsNoStore) {
  // The server may run different kinds on different threads but one kind only one at a time, so a
  // call in the wrong row could run beside work it must wait for. The kinds are written out here;
  // the test that walks the table only compares WorkOf with the table itself.
  const struct {
    std::string method, target;
    ApiWork work;
  } kWork[] = {{"GET", "/", ApiWork::kAtOnce},
               {"POST", "/api/session", ApiWork::kAtOnce},
               {"POST", "/api/ticket", ApiWork::kAtOnce},
               {"POST", "/api/judge", ApiWork::kAtOnce},
               {"POST", "/api/store", ApiWork::kRead},
               {"POST", "/api/check", ApiWork::kRead},
               {"POST", "/api/entries", ApiWork::kRead},
               {"POST", "/api/add", ApiWork::kChange},
               {"POST", "/api/import", ApiWork::kChange},
               {"POST", "/api/init", ApiWork::kChange},
               {"POST", "/api/mail-clients", ApiWork::kRead},
               {"POST", "/api/installed-clients", ApiWork::kRead},
               {"POST", "/api/wire-client", ApiWork::kChange},
               {"POST", "/api/watcher", ApiWork::kSystem},
               {"POST", "/api/watcher-start", ApiWork::kSystem},
               {"POST", "/api/watcher-login", ApiWork::kSystem}};
  for (const auto& [method, target, work] : kWork) {
    EXPECT_EQ(GuiApi::WorkOf({method, target, kHost, "", kToken, "", ""}), work) << target;
  }
}

TEST_F(GuiApiTest, TheCodeTradedIsSaidOnce) {
  int traded = 0;
  // The callback must run for the trade and not for the attempt: the count stays 0 after a wrong
  // code, and stays 1 when the right code is sent again and refused.
  api.OnCodeTraded([&traded] { ++traded; });
  Post("session", {{"code", "wrong"}}, "");
  EXPECT_EQ(traded, 0);
  Post("session", {{"code", "the-code"}}, "");
  Post("session", {{"code", "the-code"}}, "");
  EXPECT_EQ(traded, 1);
}

// A FIFO at the store's name would hold a read until a writer writes.
TEST_F(GuiApiTest, AStoreThatIsNoOrdinaryFileIsNotOpened) {
  platform.files.erase(kPath);
  platform.devices.insert(kPath);
  // The path has to exist, or the calls would take the store for one that is not there yet and the
  // test would prove nothing about devices.
  platform.files[kPath] = "";
  for (const std::string name : {"store", "entries", "add", "check", "export"}) {
    // One body serves all five calls. For add it names the identity of a store that does not
    // exist, yet the reply is 422 and not 409: what kind of file it is gets judged before the
    // identity is compared.
    ApiReply reply = Post(name, {{"text", "x"}, {"identity", "none"}});
    EXPECT_EQ(reply.status, 422) << name;
    EXPECT_NE(reply.body.find("is no ordinary file"), std::string::npos) << reply.body;
  }
  // The status alone would not show it, as a call could open the file and refuse afterwards. The
  // fake lists what was opened, and on a real FIFO that open or the read after it could block the
  // thread.
  EXPECT_TRUE(platform.opened.empty());
}

TEST_F(GuiApiTest, ThePageHoldsNoStoreData) {
  ApiReply page = api.Handle({"GET", "/", kHost, "", "", "", ""});
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  // Both texts are in the fixture's store, one in an entry and one in a setting. The page is
  // served without a token, so either of them here would be given to anyone who asks.
  EXPECT_EQ(page.body.find("two a"), std::string::npos);
  EXPECT_EQ(page.body.find("mutt"), std::string::npos);
}

// Every address the page's files name, as the server must answer it.
std::set<std::pair<std::string, std::string>> AddressesOfThePage() {
  std::set<std::pair<std::string, std::string>> named;
  // Copied into named strings because the regex iterators point into the text they scan, which
  // must outlive the loops.
  const std::string script(kGuiScript), page(kGuiPage);
  // call("name", ...) and change("name", ...) post to /api/name.
  const std::regex posted(R"re(\b(?:call|change)\("([a-z]+)")re");
  for (std::sregex_iterator it(script.begin(), script.end(), posted), end; it != end; ++it) {
    named.insert({"POST", "/api/" + (*it)[1].str()});
  }
  // Has no closing quote in the pattern, so the match ends where the letters do: an address such
  // as "/api/events?ticket=" is recorded as "/api/events", the form in which the table is
  // searched.
  const std::regex stream(R"re(new EventSource\("(/api/[a-z]+))re");
  for (std::sregex_iterator it(script.begin(), script.end(), stream), end; it != end; ++it) {
    named.insert({"GET", (*it)[1].str()});
  }
  // Takes only addresses that start with a slash, which are the server's own files; a link to
  // elsewhere or to a part of the page is not looked up.
  const std::regex linked(R"re((?:src|href)="(/[^"]*)")re");
  for (std::sregex_iterator it(page.begin(), page.end(), linked), end; it != end; ++it) {
    named.insert({"GET", (*it)[1].str()});
  }
  return named;
}

TEST_F(GuiApiTest, EveryAddressThePageNamesIsACallOfTheTable) {
  const auto named = AddressesOfThePage();
  // The scan finds what it must, or it would pass on a script it cannot read.
  for (const auto& sure : {std::pair<std::string, std::string>{"POST", "/api/session"},
                           {"POST", "/api/set"},
                           {"POST", "/api/remove"},
                           {"GET", "/api/events"},
                           {"GET", "/gui_page.js"},
                           {"GET", "/gui_page.css"}}) {
    EXPECT_TRUE(named.contains(sure)) << sure.second;
  }
  for (const auto& [method, path] : named) {
    const ApiCall* call = FindCall(path);
    // ASSERT and not EXPECT, as the next line reads through the pointer, which is null for a path
    // the table does not have.
    ASSERT_NE(call, nullptr) << path;
    EXPECT_EQ(call->method, method) << path;
  }
}

TEST_F(GuiApiTest, EachCallIsGuardedAsItsRowSays) {
  // Walks the table itself, so a new row is covered with no change here. Each check is made for
  // every guard, both ways: a request is refused where the guard asks for it and let through where
  // it does not.
  for (const ApiCall& call : ApiCalls()) {
    const std::string method(call.method), path(call.path);
    SCOPED_TRACE(path);
    // The host is judged for every row, even those that need no token, and a right token does not
    // make up for a wrong host.
    EXPECT_TRUE(api.Screen({method, path, "evil.example:8080", "", kToken, "", ""}));
    const bool needs_token = call.guard == CallGuard::kToken;
    EXPECT_EQ(api.Screen({method, path, kHost, "", "", "", ""}).has_value(), needs_token);
    // A foreign origin is refused where the request uses the token or the code. Rows with another
    // guard pass Screen whatever the origin is.
    EXPECT_EQ(api.Screen({method, path, kHost, "http://evil", kToken, "", ""}).has_value(),
              call.guard == CallGuard::kToken || call.guard == CallGuard::kCode);
    EXPECT_EQ(GuiApi::WorkOf({method, path, kHost, "", kToken, "", ""}), call.work);
    EXPECT_EQ(GuiApi::BodyLimit(path), call.body_limit);
  }
}

// The policy allows only the page's own files: no inline script, style or handler.
TEST_F(GuiApiTest, ThePageIsItsOwnFilesWithNoInlineScriptOrStyle) {
  const struct {
    std::string path, type;
  } kFiles[] = {{"/", "text/html; charset=utf-8"},
                {"/gui_page.js", "text/javascript; charset=utf-8"},
                {"/gui_page.css", "text/css; charset=utf-8"},
                {"/plumo.svg", "image/svg+xml"}};
  for (const auto& [path, type] : kFiles) {
    ApiReply reply = api.Handle({"GET", path, kHost, "", "", "", ""});
    EXPECT_EQ(reply.status, 200) << path;
    EXPECT_EQ(reply.content_type, type) << path;
    std::string policy;
    for (const auto& [name, value] : reply.headers) {
      if (name == "Content-Security-Policy") policy = value;
    }
    // The semicolon is part of what is searched for: it shows that 'self' is the only source of
    // the directive, with nothing after it. The search for "unsafe" below covers 'unsafe-inline'
    // and 'unsafe-eval' in every directive at once.
    EXPECT_NE(policy.find("script-src 'self';"), std::string::npos) << policy;
    EXPECT_NE(policy.find("style-src 'self';"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
  }
  const std::string page(kGuiPage);
  // With such a policy the browser ignores inline code silently, so a handler added to the page
  // would just do nothing. These patterns find it here instead. The second matches a script tag
  // with no src: "<script>" is found, while "<script src=...>" is skipped by the lookahead. Case
  // is ignored because HTML ignores it.
  EXPECT_FALSE(std::regex_search(page, std::regex("<style", std::regex::icase)));
  EXPECT_FALSE(std::regex_search(page, std::regex("<script(?![^>]*\\ssrc=)", std::regex::icase)));
  EXPECT_FALSE(std::regex_search(page, std::regex("\\s(style|on[a-z]+)=", std::regex::icase)));
  EXPECT_FALSE(std::regex_search(page, std::regex("javascript:", std::regex::icase)));
}

// The page builds its settings' rows from the server's list; each one listed is one the
// server sets, and what it refuses is named by the list.
TEST_F(GuiApiTest, TheSettingsThePageListsAreThoseTheServerSets) {
  json store = PostJson("store");
  EXPECT_EQ(store["line_limit"], kSignatureLineLimit);
  ASSERT_FALSE(store["setting_rows"].empty());
  std::vector<std::string> keys;
  for (const json& row : store["setting_rows"]) {
    const std::string key = row["key"];
    keys.push_back(key);
    EXPECT_FALSE(row["label"].get<std::string>().empty()) << key;
    EXPECT_EQ(store["settings"].count(key), 1u) << key;
    // A flag takes only certain values (Rev refuses "yes" and "2"), so it gets "1". Any other
    // setting gets a text made from its key, such as "v-MailClient", which cannot be found in the
    // store by chance or under another key.
    const std::string value = row["kind"] == "flag" ? "1" : "v-" + key;
    PostJson("set", {{"key", key}, {"value", value}, {"identity", Identity()}});
    EXPECT_NE(platform.files[kPath].find(key + "=" + value + "\n"), std::string::npos) << key;
  }
  // Sigs is in the store but is not a setting the page may set. The identity is current, so the
  // 400 is about the key, and the error has to name every key that would have been accepted.
  ApiReply refused = Post("set", {{"key", "Sigs"}, {"value", "1"}, {"identity", Identity()}});
  EXPECT_EQ(refused.status, 400);
  for (const std::string& key : keys) {
    EXPECT_NE(refused.body.find(key), std::string::npos) << refused.body;
  }
  // The rows init fills are those the init call takes.
  platform.files.erase(kPath);
  json init = json::object();
  // Copied into a variable of its own: a reference into the temporary reply would not outlive this
  // statement. The rows are listed even though the store was just erased, since the page needs
  // them for its create form.
  const json rows = PostJson("store")["setting_rows"];
  // A row's "init" is the name of the field the init call takes for it, or empty when init does
  // not take that setting. A row with key SigFile and init "sig_file" would put "sig_file":
  // "i-SigFile" in the body.
  for (const json& row : rows) {
    if (!row["init"].get<std::string>().empty())
      init[row["init"]] = "i-" + row["key"].get<std::string>();
  }
  ASSERT_EQ(Post("init", init).status, 200);
  // The key is read back from the value by dropping the two characters "i-", so "i-SigFile" is
  // expected as the value of SigFile. A field that init filled into another setting would fail
  // here.
  for (const auto& [field, value] : init.items()) {
    const std::string key = value.get<std::string>().substr(2);
    EXPECT_EQ(PostJson("store")["settings"][key], value) << field;
  }
}

TEST_F(GuiApiTest, TheStoreItsHeaderAndSettings) {
  json store = PostJson("store");
  EXPECT_EQ(store["exists"], true);
  EXPECT_EQ(store["path"], kPath);
  EXPECT_EQ(store["header"], "-- \n");
  EXPECT_EQ(store["settings"]["MailClient"], "mutt");
  // A setting the store does not have is still in the reply, as an empty text, so the page can
  // show its field.
  EXPECT_EQ(store["settings"]["Sig2File"], "");
  EXPECT_EQ(store["watcher_running"], false);
  // Asked through the watcher's own mark, by the store's final target.
  platform.watchers_running.insert(kPath);
  EXPECT_EQ(PostJson("store")["watcher_running"], true);
}

TEST_F(GuiApiTest, EntriesComeInPagesAndBySearch) {
  // Sigs says 2 while there are three entries. Entries past that count are never drawn, so the
  // third one is reported with never_drawn.
  platform.files[kPath] = Store("one\n;\ntwo a\ntwo b\n;\nThree\n;\n", 2);
  // `first` counts from 0 and an entry's number from 1: skipping one entry and taking one gives
  // number 2. `matches` stays the total, 3, so the page knows how many more there are.
  json page = PostJson("entries", {{"first", 1}, {"count", 1}});
  EXPECT_EQ(page["matches"], 3);
  ASSERT_EQ(page["listed"].size(), 1u);
  EXPECT_EQ(page["listed"][0]["number"], 2);
  EXPECT_EQ(page["listed"][0]["text"], "two a\ntwo b\n");
  EXPECT_EQ(page["listed"][0]["never_drawn"], false);
  // The search ignores case, as "thr" finds "Three", and an entry keeps its number in the store,
  // 3, though it is the first in the result. That number is what replace and remove take, so it
  // must not be the place in the list.
  json found = PostJson("entries", {{"first", 0}, {"count", 10}, {"search", "thr"}});
  EXPECT_EQ(found["matches"], 1);
  EXPECT_EQ(found["listed"][0]["number"], 3);
  EXPECT_EQ(found["listed"][0]["never_drawn"], true);
  // A count this large is refused rather than lowered, so a caller cannot take a shortened list
  // for the whole.
  EXPECT_EQ(Post("entries", {{"count", 100000}}).status, 400);
}

TEST_F(GuiApiTest, ALineCutByPlumoIsMarked) {
  platform.files[kPath] = Store(std::string(82, 'x') + "\n;\n", 1);
  EXPECT_EQ(PostJson("entries", {{"count", 5}})["listed"][0]["cut"], true);
}

// Each change, as the command line makes it: the store's bytes after it.
TEST_F(GuiApiTest, ChangesAreTheCommandLinesOwn) {
  struct Case {
    std::string name;
    json body;
    std::string store;
  };
  // The expected stores show which bytes each change may touch. Sigs follows the entries, from 2
  // to 3 on add and to 1 on remove, and stays 2 on replace. The last one is written out in full
  // because Store() always has Rev=0.
  const Case cases[] = {
      {"add", {{"text", "three"}}, Store("one\n;\ntwo a\ntwo b\n;\nthree\n;\n", 3)},
      {"replace",
       {{"number", 1}, {"text", "uno\ndos"}},
       Store("uno\ndos\n;\ntwo a\ntwo b\n;\n", 2)},
      {"remove", {{"number", 1}}, Store("two a\ntwo b\n;\n", 1)},
      {"set",
       {{"key", "Rev"}, {"value", "1"}},
       "[Files]\nMailClient=mutt\nSigFile=sig.txt\nSigs=2\nRev=1\n[Header]\n-- \n;\n[Body]\n;\n"
       "one\n;\ntwo a\ntwo b\n;\n"},
  };
  for (const Case& c : cases) {
    platform.files[kPath] = Store("one\n;\ntwo a\ntwo b\n;\n", 2);
    json body = c.body;
    body["identity"] = Identity();
    ApiReply reply = Post(c.name, body);
    EXPECT_EQ(reply.status, 200) << c.name << ": " << reply.body;
    EXPECT_EQ(platform.files[kPath], c.store) << c.name;
    // The reply carries the identity of the store as it now is, so the page can make its next
    // change without reading the store again.
    EXPECT_EQ(json::parse(reply.body)["identity"], Identity()) << c.name;
  }
}

// The identity the page carries back is the whole of it: a store with a second name
// (a hard link) is as changeable as any.
TEST_F(GuiApiTest, AStoreWithTwoNamesCanBeChanged) {
  platform.files[kPath] = Store("one\n;\n", 1);
  // Sets the file's identity by hand, with 2 as its last number. The change has to succeed with
  // that identity carried to the page and back as text.
  platform.identities[kPath] = FileIdentity{1, 7, 40, 0, 2};
  ApiReply reply = Post("add", {{"text", "two"}, {"identity", Identity()}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(platform.files[kPath], Store("one\n;\ntwo\n;\n", 2));
}

// The page shows text as UTF-8; a Latin-1 entry or header would come back with U+FFFD
// in place of its bytes, so the page does not save over it.
TEST_F(GuiApiTest, TextThePageCannotShowAsStoredIsNotSavedOver) {
  const std::string store =
      "[Files]\nMailClient=mutt\nSigFile=sig\xE9.txt\nSigs=2\n[Header]\nJos\xE9\n;\n[Body]\n;\n"
      "caf\xE9\n;\nplain\n;\n";
  platform.files[kPath] = store;
  // Each body has U+FFFD (EF BF BD) where the store has the byte E9, which is what the page would
  // send back after showing it. Only the part to be overwritten matters: entry 2 and MailClient
  // are saved below while the entry, header and setting beside them are still Latin-1.
  const std::pair<std::string, json> refused[] = {
      {"replace", {{"number", 1}, {"text", "caf\xEF\xBF\xBD"}}},
      {"header", {{"text", "Jos\xEF\xBF\xBD"}}},
      {"set", {{"key", "SigFile"}, {"value", "sig\xEF\xBF\xBD.txt"}}}};
  for (const auto& [name, body] : refused) {
    json request = body;
    request["identity"] = Identity();
    ApiReply reply = Post(name, request);
    EXPECT_EQ(reply.status, 422) << name;
    EXPECT_NE(reply.body.find("not UTF-8"), std::string::npos) << reply.body;
    EXPECT_EQ(platform.files[kPath], store) << name;
  }
  json request = {{"number", 2}, {"text", "still plain"}, {"identity", Identity()}};
  EXPECT_EQ(Post("replace", request).status, 200) << "an entry that is UTF-8 is saved";
  request = {{"key", "MailClient"}, {"value", "mutt -y"}, {"identity", Identity()}};
  EXPECT_EQ(Post("set", request).status, 200) << "a setting that is UTF-8 is saved";
}

// Bytes that are no text never reach the store from the page: the command line's
// refusal, in the page's words, which name what the user typed rather than standard
// input, and carry no program's name.
TEST_F(GuiApiTest, NulBytesAndFilesThatAreNoTextAreRefused) {
  // Compared at the end, after all the refusals, since none of them may change a byte.
  const std::string store = platform.files[kPath];
  const std::string kept = ", which no signature holds. Nothing was changed.";
  // Positions count from 1: in "* = #a" followed by a NUL, six characters come first, so the NUL
  // is byte 7. Texts with a NUL are built with their length, as a plain literal would end at it.
  // The errors for a separator line and for a bad rule are put together from the functions that
  // word them elsewhere, so the wording is kept in one place.
  const struct {
    std::string call;
    json body;  // the text's field, and the entry's number
    std::string error;
  } cases[] = {
      {"add",
       {{"text", std::string("a\0b", 3)}},
       "The entry's text holds a NUL byte at byte 2" + kept},
      {"replace",
       {{"text", "ring\x07"}, {"number", 1}},
       "The entry's text holds the control byte 0x07 at byte 5" + kept},
      {"header",
       {{"text", "x\x0B"}},
       "The header's text holds the control byte 0x0B at byte 2" + kept},
      {"set-rules",
       {{"text", std::string("* = #a\0", 7)}},
       "The rules' text holds a NUL byte at byte 7" + kept},
      {"add",
       {{"text", "fine\n;not fine"}},
       "The entry's text: " + message::LineIsSeparator(2, false) + ". Nothing was changed."},
      {"set-rules",
       {{"text", "* = #a\nreply"}},
       "The rules' text: " + *JudgeRuleLines({"* = #a", "reply"}) + ". Nothing was changed."},
  };
  for (const auto& c : cases) {
    json body = c.body;
    body["identity"] = Identity();
    ApiReply reply = Post(c.call, body);
    EXPECT_EQ(reply.status, 422) << c.call << ": " << reply.body;
    EXPECT_EQ(json::parse(reply.body)["error"], c.error) << c.call;
  }
  // These are sent as raw bytes, not as JSON. The second is FF FE 61 00 and is split into two
  // literals because "\xFEa" would take the letter as one more hexadecimal digit. Its fourth byte
  // is a NUL, yet the error is about the byte-order mark: that is looked for first, as it tells
  // the user what to do about the file.
  const struct {
    std::string file;
    std::string error;
  } imports[] = {
      {std::string("a\0b", 3), "The file to import holds a NUL byte at byte 2" + kept},
      {std::string("\xFF\xFE"
                   "a\0",
                   4),
       "The file to import begins with a UTF-16 or UTF-32 byte-order mark; save it as UTF-8 "
       "first. Nothing was changed."},
  };
  for (const auto& c : imports) {
    ApiReply imported = api.Handle({"POST", "/api/import", kHost, "", kToken, Identity(), c.file});
    EXPECT_EQ(imported.status, 422) << imported.body;
    EXPECT_EQ(json::parse(imported.body)["error"], c.error);
  }
  EXPECT_EQ(platform.files[kPath], store);
  // What is saved with a warning is named as typed too.
  json added = PostJson("add", {{"text", std::string(90, 'x')}, {"identity", Identity()}});
  // A search backwards from position 0 can match only at the start, so this asks whether the notes
  // begin with the text.
  EXPECT_EQ(added["notes"].get<std::string>().rfind("The entry's text: line 1 ", 0), 0u)
      << added["notes"];
}

// What plumo would read otherwise, or fail on, is refused or said beside the field when
// saved, not first by Check.
TEST_F(GuiApiTest, SettingsAreJudgedWhenSaved) {
  console.environment["HOME"] = "/home/user";
  // Names the one program the fake can start, so "mutt" is saved without a note and "thunderbrd"
  // with one. A name that cannot be started is still saved: only a value with no meaning, as for
  // Rev, is refused.
  platform.startable = {"mutt"};
  const struct {
    std::string key, value;
    int status;
    std::string stored;   // empty: the store is unchanged
    std::string warning;  // in the reply's notes; empty: none
  } cases[] = {
      {"Rev", "yes", 422, "", ""},
      {"Rev", "2", 422, "", ""},
      {"Rev", "1", 200, "Rev=1\n", ""},
      {"MailClient", "thunderbrd", 200, "MailClient=thunderbrd\n", "thunderbrd"},
      {"MailClient", "mutt", 200, "MailClient=mutt\n", ""},
      {"SigFile", "/no/such/folder/sig.txt", 200, "SigFile=/no/such/folder/sig.txt\n",
       "/no/such/folder/sig.txt"},
      {"SigFile", "~/.signature", 200, "SigFile=/home/user/.signature\n", ""},
      {"SigFile", "a~/b", 200, "SigFile=a~/b\n", "a~/b"},
      {"SigFile", "~bob/.signature", 200, "SigFile=/srv/bob/.signature\n", ""},
      {"SigFile", "~nobody/sig.txt", 200, "SigFile=~nobody/sig.txt\n",
       message::PageNoSuchUser("nobody")},
  };
  console.user_homes["bob"] = "/srv/bob";
  // The paths that "~/.signature" and "~bob/.signature" expand to, the two rows with a ~ that must
  // give no warning.
  platform.files["/home/user/.signature"] = "";
  platform.files["/srv/bob/.signature"] = "";
  for (const auto& c : cases) {
    platform.files[kPath] = Store("one\n;\n", 1);
    const std::string before = platform.files[kPath];
    ApiReply reply = Post("set", {{"key", c.key}, {"value", c.value}, {"identity", Identity()}});
    EXPECT_EQ(reply.status, c.status) << c.key << "=" << c.value << ": " << reply.body;
    if (c.stored.empty()) {
      EXPECT_EQ(platform.files[kPath], before) << c.key << "=" << c.value;
      continue;
    }
    EXPECT_NE(platform.files[kPath].find(c.stored), std::string::npos) << platform.files[kPath];
    const std::string notes = json::parse(reply.body)["notes"];
    // Checks both ways: a note where none is expected fails as much as an absent one. For rows
    // with no warning the search below passes by itself, as an empty text is found at position 0,
    // so this line is the one that tests them.
    EXPECT_EQ(notes.empty(), c.warning.empty()) << c.key << "=" << c.value << ": " << notes;
    EXPECT_NE(notes.find(c.warning), std::string::npos) << notes;
  }
  // Where the system has no ~name, that is said beside the field, and the value kept.
  console.user_homes_supported = false;
  json kept = PostJson("set", {{"key", "SigFile"}, {"value", "~bob/s"}, {"identity", Identity()}});
  EXPECT_EQ(kept["notes"].get<std::string>().rfind(message::PageOnlyOwnHome("bob") + "\n", 0), 0u)
      << kept["notes"];
  EXPECT_EQ(PostJson("store")["settings"]["SigFile"], "~bob/s");
  // Needed for the create form below, which has to expand ~bob again.
  console.user_homes_supported = true;
  // The page's create form expands ~ and ~name too, and says what it left.
  platform.files.erase(kPath);
  ASSERT_EQ(Post("init", {{"mail_client", "mutt"}, {"sig_file", "~/.signature"}}).status, 200);
  EXPECT_EQ(PostJson("store")["settings"]["SigFile"], "/home/user/.signature");
  platform.files.erase(kPath);
  // One reply covers both outcomes: the path of a known user is expanded, and that of an unknown
  // one is kept as typed and named in the notes, without stopping the store from being made.
  json made = PostJson("init", {{"mail_client", "mutt"},
                                {"sig_file", "~bob/.signature"},
                                {"sig2_file", "~nobody/sig2.txt"}});
  EXPECT_NE(made["notes"].get<std::string>().find(message::PageNoSuchUser("nobody")),
            std::string::npos)
      << made["notes"];
  json settings = PostJson("store")["settings"];
  EXPECT_EQ(settings["SigFile"], "/srv/bob/.signature");
  EXPECT_EQ(settings["Sig2File"], "~nobody/sig2.txt");
}

TEST_F(GuiApiTest, TheHeaderIsReplacedOrEmptied) {
  ASSERT_EQ(Post("header", {{"text", "Ada\nLovelace"}, {"identity", Identity()}}).status, 200);
  // The last line gets the newline it was sent without. An empty text leaves no header at all, not
  // one blank line.
  EXPECT_EQ(PostJson("store")["header"], "Ada\nLovelace\n");
  ASSERT_EQ(Post("header", {{"text", ""}, {"identity", Identity()}}).status, 200);
  EXPECT_EQ(PostJson("store")["header"], "");
}

// The rules as rules and rules --set have them: every line judged, and only the
// section changed; the preview of a message says which rule chose.
TEST_F(GuiApiTest, TheRulesAreShownSetAndApplied) {
  EXPECT_EQ(PostJson("rules")["text"], "");
  ApiReply refused = Post("set-rules", {{"text", "* = #a\nreply"}, {"identity", Identity()}});
  EXPECT_EQ(refused.status, 422);
  EXPECT_NE(json::parse(refused.body)["error"].get<std::string>().find("line 2"),
            std::string::npos);
  EXPECT_EQ(platform.files[kPath], Store("one\n;\ntwo a\ntwo b\n;\n", 2));
  ASSERT_EQ(Post("set-rules", {{"text", "forward = none\n* = lines<=1"}, {"identity", Identity()}})
                .status,
            200);
  // The section is put before everything else and the rest stays byte for byte as it was. Setting
  // an empty text at the end removes its heading too, which brings back the first store exactly.
  EXPECT_EQ(platform.files[kPath],
            "[Rules]\nforward = none\n* = lines<=1\n" + Store("one\n;\ntwo a\ntwo b\n;\n", 2));
  EXPECT_EQ(PostJson("rules")["text"], "forward = none\n* = lines<=1\n");
  // A new message passes over the forward rule and takes the second, which allows entries of at
  // most one line. Only entry 1 has one line, so the draw has a single possible result and the
  // text can be compared. The note gives the rule's place among the rules, 2, and its line in the
  // store, 3, after "[Rules]" and the first rule.
  json preview = PostJson("preview", {{"to", {"ada@x.example"}}});
  EXPECT_EQ(preview["text"], "-- \none\n");
  EXPECT_EQ(preview["notes"], "rule 2 (line 3): * = lines<=1\n");
  preview = PostJson("preview", {{"kind", "forward"}});
  EXPECT_EQ(preview["text"], "");
  EXPECT_EQ(Post("preview", {{"kind", "answer"}}).status, 422);
  // A number picks the entry and a kind lets the rules pick it, so the two together are a
  // malformed request, 400. An unknown kind alone, above, is refused as a value, 422.
  EXPECT_EQ(Post("preview", {{"number", 1}, {"kind", "reply"}}).status, 400);
  ASSERT_EQ(Post("set-rules", {{"text", ""}, {"identity", Identity()}}).status, 200);
  EXPECT_EQ(platform.files[kPath], Store("one\n;\ntwo a\ntwo b\n;\n", 2));
}

// Tags as tag and untag set them, listed with each entry and filtering the list.
TEST_F(GuiApiTest, TagsAreSetListedAndFiltered) {
  ASSERT_EQ(
      Post("tag", {{"number", 2}, {"tags", {"work", "#short"}}, {"identity", Identity()}}).status,
      200);
  // Tags are kept on the separator line that closes the entry, written with "#" whether or not
  // they were sent with it. The list gives them back without it, and the filter ignores case.
  EXPECT_EQ(platform.files[kPath], Store("one\n;\ntwo a\ntwo b\n; #work #short\n", 2));
  json page = PostJson("entries", {{"tag", "WORK"}});
  EXPECT_EQ(page["matches"], 1);
  EXPECT_EQ(page["listed"][0]["number"], 2);
  EXPECT_EQ(page["listed"][0]["tags"], json({"work", "short"}));
  EXPECT_EQ(PostJson("entries")["listed"][0]["tags"], json::array());

  const std::string tagged = platform.files[kPath];
  // Three refusals, each with its own status: a tag with a space cannot be stored, 422; an empty
  // list asks for nothing, 400; and "1.2.3.4.5" is a well-formed identity of some other state of
  // the file, 409.
  EXPECT_EQ(Post("tag", {{"number", 1}, {"tags", {"no way"}}, {"identity", Identity()}}).status,
            422);
  EXPECT_EQ(Post("tag", {{"number", 1}, {"tags", json::array()}, {"identity", Identity()}}).status,
            400);
  EXPECT_EQ(Post("tag", {{"number", 1}, {"tags", {"x"}}, {"identity", "1.2.3.4.5"}}).status, 409);
  EXPECT_EQ(platform.files[kPath], tagged);

  ASSERT_EQ(Post("untag", {{"number", 2}, {"tags", {"work"}}, {"identity", Identity()}}).status,
            200);
  EXPECT_EQ(platform.files[kPath], Store("one\n;\ntwo a\ntwo b\n; #short\n", 2));
  EXPECT_EQ(PostJson("entries", {{"tag", "work"}})["matches"], 0);
}

TEST_F(GuiApiTest, AFortuneFileIsImportedFromTheBody) {
  ApiReply reply =
      api.Handle({"POST", "/api/import", kHost, "", kToken, Identity(), "three\n%\nfour\n"});
  ASSERT_EQ(reply.status, 200) << reply.body;
  // The "%" line divides the file into entries, and each gets the store's own separator. Both are
  // added after the existing ones, and Sigs goes from 2 to 4.
  EXPECT_EQ(platform.files[kPath], Store("one\n;\ntwo a\ntwo b\n;\nthree\n;\nfour\n;\n", 4));
  EXPECT_NE(json::parse(reply.body)["notes"].get<std::string>().find("2"), std::string::npos);
}

TEST_F(GuiApiTest, AChangeToAStoreChangedSinceIsRefused) {
  // Taken before the file is rewritten, as a page left open would hold it while a terminal adds an
  // entry.
  const std::string shown = Identity();
  platform.files[kPath] = Store("one\n;\ntwo a\ntwo b\n;\nfrom a terminal\n;\n", 3);
  for (const std::string name : {"add", "remove", "header", "set", "set-rules"}) {
    // The body has every field that any of the five calls needs, with a text that is good both as
    // an entry and as a rule. Nothing but the old identity can then be the reason for the refusal.
    ApiReply reply = Post(
        name,
        {{"identity", shown}, {"text", "* = #a"}, {"number", 1}, {"key", "Rev"}, {"value", "1"}});
    EXPECT_EQ(reply.status, 409) << name << ": " << reply.body;
    EXPECT_EQ(json::parse(reply.body)["stale"], true);
  }
  EXPECT_EQ(api.Handle({"POST", "/api/import", kHost, "", kToken, shown, "y\n"}).status, 409);
  // The entry added from the terminal is still there, which is what the comparison of identities
  // protects.
  EXPECT_EQ(platform.files[kPath], Store("one\n;\ntwo a\ntwo b\n;\nfrom a terminal\n;\n", 3));
}

TEST_F(GuiApiTest, TextAddRefusesIsRefusedWithItsReason) {
  // judge answers 200 and puts the refusal in its reply, since being asked about a bad text is no
  // error; add refuses the same text with 422. judge takes no identity, as it does not touch the
  // store.
  json verdict = PostJson("judge", {{"text", "fine\n;not fine"}});
  EXPECT_NE(verdict["refusal"].get<std::string>().find("line 2"), std::string::npos);
  ApiReply reply = Post("add", {{"text", "fine\n;not fine"}, {"identity", Identity()}});
  EXPECT_EQ(reply.status, 422);
  EXPECT_NE(json::parse(reply.body)["error"].get<std::string>().find("line 2"), std::string::npos);
  EXPECT_EQ(PostJson("judge", {{"text", std::string(90, 'x')}})["warnings"].size(), 1u);
  EXPECT_EQ(PostJson("judge", {{"text", std::string("a\0b", 3)}})["refusal"],
            "the text holds a NUL byte at byte 2, which no signature holds");
}

TEST_F(GuiApiTest, MalformedRequestsAre400) {
  const std::string identity = Identity();
  // In order: broken JSON, two JSON values that are no object, a text of the wrong type, no
  // identity, and an identity with too few parts. The last is a 400 and not a 409, as it could not
  // have come from any state of the store.
  for (const std::string& body : std::vector<std::string>{
           "{", "[1]", "\"text\"", "{\"text\": 5, \"identity\": \"" + identity + "\"}",
           "{\"text\": \"no identity\"}", "{\"text\": \"x\", \"identity\": \"1.2\"}"}) {
    EXPECT_EQ(api.Handle({"POST", "/api/add", kHost, "", kToken, "", body}).status, 400) << body;
  }
  EXPECT_EQ(Post("set", {{"key", "Sigs"}, {"value", "9"}, {"identity", identity}}).status, 400);
  // Entries are numbered from 1, so 0 is malformed whatever the store holds. A number past the
  // last entry is well formed and is refused with 422, as the preview of entry 9 is.
  EXPECT_EQ(Post("replace", {{"number", 0}, {"text", "x"}, {"identity", identity}}).status, 400);
  EXPECT_EQ(Post("nothing", json::object()).status, 404);
  EXPECT_EQ(api.Handle({"GET", "/api/store", kHost, "", kToken, "", ""}).status, 405);
  EXPECT_EQ(platform.files[kPath], Store("one\n;\ntwo a\ntwo b\n;\n", 2));
}

TEST_F(GuiApiTest, ExportPreviewAndCheck) {
  ApiReply exported = Post("export", json::object());
  // The reply's body is the fortune file itself and not JSON, so it is compared as it is. Every
  // entry ends with "%", the last one too.
  EXPECT_EQ(exported.body, "one\n%\ntwo a\ntwo b\n%\n");
  EXPECT_EQ(PostJson("preview", {{"number", 2}})["text"], "-- \ntwo a\ntwo b\n");
  EXPECT_EQ(Post("preview", {{"number", 9}}).status, 422);
  json check = PostJson("check");
  EXPECT_NE(check["text"].get<std::string>().find("MailClient"), std::string::npos);
  EXPECT_EQ(check["entry_of_line"], json::object());  // a finding of the settings, in no entry

  // Line 13 is entry 2's, cut by plumo.
  platform.files[kPath] = Store("one\n;\n" + std::string(90, 'x') + "\n;\n", 2);
  check = PostJson("check");
  EXPECT_NE(check["text"].get<std::string>().find(kPath + ":13:"), std::string::npos)
      << check["text"];
  EXPECT_EQ(check["entry_of_line"], json({{"13", 2}}));
}

TEST_F(GuiApiTest, AMissingStoreIsCreatedAsInitCreatesIt) {
  platform.files.clear();
  platform.home_store = "/home/user/.plumo/Plumo.ini";
  // A second API on the same fakes, as the fixture's own works on another path. This one is the
  // platform's home store, whose folder does not exist yet and is made by init.
  GuiApi home(platform, console, "/home/user/.plumo/Plumo.ini", 8080, "c", kToken);
  auto post = [&](const std::string& name, const json& body) {
    return home.Handle({"POST", "/api/" + name, kHost, "", kToken, "", body.dump()});
  };
  EXPECT_EQ(json::parse(post("store", json::object()).body)["exists"], false);
  ASSERT_EQ(post("init", {{"mail_client", "mutt"}, {"sig_file", "s"}}).status, 200);
  EXPECT_EQ(platform.made_directories, std::vector<std::string>{"/home/user/.plumo"});
  EXPECT_EQ(json::parse(post("store", json::object()).body)["settings"]["MailClient"], "mutt");
  // Once the store exists, init refuses instead of writing over it.
  EXPECT_EQ(post("init", json::object()).status, 422);
}

// The page's first start makes the store that init makes on this system, with a
// signature file beside it, which it names before the store is made.
TEST_F(GuiApiTest, InitTakesTheSystemsDefaults) {
  const std::string store = "/home/user/.plumo/Plumo.ini";
  platform.home_store = store;
  console.store_defaults = {true, "/dev/null"};
  GuiApi home(platform, console, store, 8080, "c", kToken);
  platform.files.clear();
  const json shown = json::parse(
      home.Handle({"POST", "/api/store", kHost, "", kToken, "", "{}"}).body)["defaults"];
  EXPECT_EQ(shown["sig_file"], "/home/user/.plumo/signature.txt");
  EXPECT_EQ(shown["sig2_file"], "/dev/null");
  // Clears the files before each call because init refuses a store that exists.
  auto init = [&](const json& body) {
    platform.files.clear();
    return home.Handle({"POST", "/api/init", kHost, "", kToken, "", body.dump()}).status;
  };
  // An empty sig2_file counts as not given and takes the system's default, as the absent sig_file
  // does.
  ASSERT_EQ(init({{"mail_client", "mutt"}, {"sig2_file", ""}}), 200);
  EXPECT_TRUE(
      platform.files[store].starts_with("[Files]\nMailClient=mutt\nSigFile=/home/user/.plumo/"
                                        "signature.txt\nSig2File=/dev/null\n"))
      << platform.files[store];
  ASSERT_EQ(init({{"mail_client", "mutt"}, {"sig_file", "/home/user/.signature"}}), 200);
  EXPECT_NE(platform.files[store].find("\nSigFile=/home/user/.signature\n"), std::string::npos);
  // With lf false the lines end in CR LF, and Sig2File is then left empty although the system's
  // default is still /dev/null.
  ASSERT_EQ(init({{"mail_client", "mutt"}, {"lf", false}}), 200);
  EXPECT_TRUE(
      platform.files[store].starts_with("[Files]\r\nMailClient=mutt\r\nSigFile=/home/user/.plumo/"
                                        "signature.txt\r\nSig2File=\r\n"))
      << platform.files[store];
}

// A first start offers the mail clients on PATH; the one chosen is the new store's
// MailClient by its whole path, and none chosen is an empty one: both pass check.
TEST_F(GuiApiTest, ANewStoreStartsTheMailClientChosenOrNone) {
  const std::string store = "/home/user/.plumo/Plumo.ini";
  platform.home_store = store;
  platform.on_path = {{"thunderbird", "/opt/tb/thunderbird"}, {"neomutt", "/usr/bin/neomutt"}};
  // Only Thunderbird can be started, yet neomutt is listed too: the list is made from what is
  // found on PATH. The first entry of the list is the one chosen below, so its check can pass.
  platform.startable = {"/opt/tb/thunderbird"};
  GuiApi home(platform, console, store, 8080, "c", kToken);
  auto post = [&](const std::string& name, const json& body) {
    return home.Handle({"POST", "/api/" + name, kHost, "", kToken, "", body.dump()});
  };
  platform.files.clear();
  const json installed = json::parse(post("installed-clients", json::object()).body)["clients"];
  EXPECT_EQ(installed, json::parse(R"([
      {"name": "Thunderbird", "path": "/opt/tb/thunderbird", "terminal": false},
      {"name": "neomutt", "path": "/usr/bin/neomutt", "terminal": true}])"));
  for (const std::string& chosen : {installed[0]["path"].get<std::string>(), std::string()}) {
    SCOPED_TRACE(chosen);
    platform.files.clear();
    ApiReply made = post("init", {{"mail_client", chosen}});
    ASSERT_EQ(made.status, 200) << made.body;
    EXPECT_EQ(json::parse(post("store", json::object()).body)["settings"]["MailClient"], chosen);
    const json checked = json::parse(post("check", json::object()).body);
    EXPECT_NE(checked["text"].get<std::string>().find("0 errors"), std::string::npos) << checked;
  }
}

// The cards of the clients found in the user's files, against this store, and the click
// on one: made only as it was shown, and kept in a backup.
TEST_F(GuiApiTest, MailClientsAreFoundAndMuttIsWiredAsShown) {
  console.environment["HOME"] = "/home/user";
  // The profile's path is relative to the folder of profiles.ini, which leads to the prefs.js
  // below. Its sig_file is the same file as the store's "SigFile=sig.txt", taken from the store's
  // folder /home/user, and so the card's state is "fresh".
  platform.files["/home/user/.thunderbird/profiles.ini"] = "[Profile0]\nPath=p.default\n";
  platform.files["/home/user/.thunderbird/p.default/prefs.js"] =
      "user_pref(\"mail.identity.id1.useremail\", \"user@example.org\");\n"
      "user_pref(\"mail.identity.id1.attach_signature\", true);\n"
      "user_pref(\"mail.identity.id1.sig_file\", \"/home/user/sig.txt\");\n";
  const std::string rc = "set realname=User\n";
  platform.files["/home/user/.muttrc"] = rc;
  const json clients = PostJson("mail-clients")["clients"];
  ASSERT_EQ(clients.size(), 2u) << clients.dump();
  EXPECT_EQ(clients[0]["name"], "Thunderbird");
  EXPECT_EQ(clients[0]["account"], "user@example.org");
  EXPECT_EQ(clients[0]["reads"], "/home/user/sig.txt");
  EXPECT_EQ(clients[0]["state"], "fresh");
  EXPECT_EQ(clients[0]["summary"], "reads /home/user/sig.txt: Plumo keeps it fresh");
  EXPECT_TRUE(clients[0]["wire"].is_null());
  const json& mutt = clients[1];
  EXPECT_EQ(mutt["name"], "mutt");
  EXPECT_EQ(mutt["state"], "none");
  EXPECT_TRUE(mutt["reads"].is_null());
  EXPECT_FALSE(mutt["separator"].get<std::string>().empty());
  // The bar at the end makes mutt run the text as a command and use its output as the signature.
  // The store's path is in single quotes for the shell.
  const std::string line = "set signature=\"plumo --print --store '" + kPath + "'|\"";
  EXPECT_EQ(mutt["wire"]["file"], "/home/user/.muttrc");
  EXPECT_EQ(mutt["wire"]["line"], line);
  EXPECT_EQ(mutt["wire"]["backup"], "/home/user/.muttrc.before-plumo");

  // One space more than was shown is enough for a 409: the line is compared, not just written. The
  // second attempt names another file in the id, and neither may touch .muttrc.
  json click = {{"id", mutt["id"]}, {"file", mutt["wire"]["file"]}, {"line", line + " "}};
  EXPECT_EQ(Post("wire-client", click).status, 409);
  click["id"] = "mutt:/home/user/.bashrc";
  EXPECT_EQ(Post("wire-client", click).status, 409);
  EXPECT_EQ(platform.files["/home/user/.muttrc"], rc);
  click = {{"id", mutt["id"]}, {"file", mutt["wire"]["file"]}, {"line", line}};
  const json done = PostJson("wire-client", click);
  EXPECT_EQ(done["done"], true);
  EXPECT_EQ(done["backup"], "/home/user/.muttrc.before-plumo");
  // The line is added after what the user had, and the backup holds the file as it was before. The
  // card is then "fresh", and a second click is refused, so the line cannot be added twice.
  EXPECT_EQ(platform.files["/home/user/.muttrc"], rc + line + "\n");
  EXPECT_EQ(platform.files["/home/user/.muttrc.before-plumo"], rc);
  EXPECT_EQ(PostJson("mail-clients")["clients"][1]["state"], "fresh");
  EXPECT_EQ(Post("wire-client", click).status, 422);  // nothing left to do
  EXPECT_EQ(Post("wire-client", {{"id", mutt["id"]}}).status, 400);
}

// Thunderbird's prefs.js is Thunderbird's: it is never written, whatever the page asks.
TEST_F(GuiApiTest, NoClickWritesThunderbirdsSettings) {
  console.environment["HOME"] = "/home/user";
  platform.files["/home/user/.thunderbird/profiles.ini"] = "[Profile0]\nPath=p\n";
  const std::string prefs = "user_pref(\"mail.identity.id1.useremail\", \"u@example.org\");\n";
  platform.files["/home/user/.thunderbird/p/prefs.js"] = prefs;
  const json card = PostJson("mail-clients")["clients"][0];
  EXPECT_EQ(card["state"], "none");
  EXPECT_TRUE(card["wire"].is_null());
  EXPECT_FALSE(card["steps"].empty());
  ApiReply reply = Post("wire-client", {{"id", card["id"]},
                                        {"file", "/home/user/.thunderbird/p/prefs.js"},
                                        {"line", "user_pref(\"x\", 1);"}});
  EXPECT_EQ(reply.status, 422);
  EXPECT_EQ(platform.files["/home/user/.thunderbird/p/prefs.js"], prefs);
  // Not even a backup or a temporary file may appear beside prefs.js, which the comparison of its
  // content alone would not show.
  EXPECT_TRUE(platform.created_beside.empty());
}

}  // namespace
}  // namespace plumo

namespace plumo {
namespace {

// The watcher's calls, on a plumo beside the editor that takes the store's mark as the
// real one does, and a user systemd that knows no unit (an autostart entry is used).
class GuiWatcherTest : public GuiApiTest {
 protected:
  GuiWatcherTest() {
    // Sets the mark only when started with exactly these arguments, so a wrong command line shows
    // as a watcher that does not run. The mark is put on the store's final target, as the calls
    // look for it there. The empty result gives no exit code, as for a program that goes on
    // running.
    platform.programs["/usr/bin/plumo"] = [](FakePlatform& p, const std::vector<std::string>& a) {
      if (a.size() == 4 && a[1] == "--watch" && a[2] == "--store") {
        p.watchers_running.insert(p.FinalTarget(a[3]));
      }
      return std::optional<int>();
    };
    console.environment["HOME"] = "/home/user";
  }
  // A refused watcher call still carries the watcher's state, which the callers read from the body
  // beside the error.
  json PostFailing(const std::string& name, const json& body = json::object()) {
    ApiReply reply = Post(name, body);
    EXPECT_EQ(reply.status, 422) << name << ": " << reply.body;
    return json::parse(reply.body);
  }
};

TEST_F(GuiWatcherTest, StartAndStopAgreeWithTheMarkWhoeverSetsIt) {
  json state = PostJson("watcher");
  EXPECT_EQ(state["running"], false);
  EXPECT_EQ(state["login"], nullptr);
  EXPECT_EQ(state["login_possible"], json::array({"autostart"}));
  EXPECT_EQ(state["last"], nullptr);

  EXPECT_EQ(PostJson("watcher-start")["running"], true);
  ASSERT_EQ(platform.started_on_own.size(), 1u);
  EXPECT_EQ(platform.started_on_own[0],
            (std::vector<std::string>{"/usr/bin/plumo", "--watch", "--store", kPath}));
  EXPECT_EQ(PostFailing("watcher-start")["error"], message::WatcherRunsAlready());
  // Changes the mark behind the API's back. The replies that follow must agree with it, so the API
  // cannot rely on remembering what it started itself.
  platform.watchers_running.clear();  // plumo --watch --stop, in a terminal
  EXPECT_EQ(PostJson("watcher")["running"], false);
  json failed = PostFailing("watcher-stop");
  EXPECT_EQ(failed["error"], message::NoWatcherRuns());
  EXPECT_EQ(failed["running"], false);
  platform.watchers_running.insert(kPath);  // plumo --watch, in a terminal
  // A watcher the API did not start is seen as running and can be stopped like its own.
  EXPECT_EQ(PostJson("watcher")["running"], true);
  EXPECT_EQ(PostJson("watcher-stop")["running"], false);
}

TEST_F(GuiWatcherTest, AWatcherThatCannotStartIsSaidSo) {
  platform.programs.clear();
  json failed = PostFailing("watcher-start");
  EXPECT_EQ(failed["error"], message::WatcherProgramMissing());
  EXPECT_EQ(failed["running"], false);
}

TEST_F(GuiWatcherTest, StartAtLoginIsShownAndRemoved) {
  // No kind is given, so the one that is possible here is used. The entry's path is read from the
  // reply and then looked up among the files, both after it is made and after it is removed.
  json state = PostJson("watcher-login", {{"on", true}});
  ASSERT_TRUE(state["login"].is_object()) << state;
  EXPECT_EQ(state["login"]["kind"], "autostart");
  const std::string entry = state["login"]["path"];
  EXPECT_TRUE(platform.files.count(entry));
  state = PostJson("watcher-login", {{"on", false}});
  EXPECT_EQ(state["login"], nullptr);
  EXPECT_FALSE(platform.files.count(entry));
  // systemd is a known kind that this system cannot offer, 422 with a reason; cron is no kind at
  // all, 400, and so is a body that does not say whether to turn it on or off.
  EXPECT_EQ(PostFailing("watcher-login", {{"on", true}, {"kind", "systemd"}})["error"],
            message::LoginKindUnavailable("systemd"));
  EXPECT_EQ(Post("watcher-login", {{"on", true}, {"kind", "cron"}}).status, 400);
  EXPECT_EQ(Post("watcher-login", json::object()).status, 400);
}

TEST_F(GuiWatcherTest, TheLastSignatureWrittenWithItsTime) {
  platform.files["/home/user/sig.txt"] = "-- \nthe latest\n";
  // Gives the file a fixed time, the start of 1970, so the expected text does not depend on the
  // clock. No watcher has run in this test: the last signature is read from the file that SigFile
  // names, beside the store.
  platform.identities["/home/user/sig.txt"] = FileIdentity{1, 2, 3, 0, 1};
  json last = PostJson("watcher")["last"];
  EXPECT_EQ(last["file"], "/home/user/sig.txt");
  EXPECT_EQ(last["time"], "1970-01-01T00:00:00");
  EXPECT_EQ(last["text"], "-- \nthe latest\n");
}

}  // namespace
}  // namespace plumo
