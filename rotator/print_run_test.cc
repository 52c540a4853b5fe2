/*
 * Tests RunPrint from the request to the exit code, with a FakePlatform in place of the files, the
 * clock and the output streams. Most tests build a store's text with Store, put it in a Fixture,
 * print, and compare standard output and standard error with the exact text expected. Since an
 * entry is drawn, tests either filter down to one entry or run over many clock readings and
 * collect the results in a set. The last test holds the output against the file that
 * RunSignaturePass writes from the same store.
 */
#include "rotator/print_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/fake_platform.h"
#include "signature/signature_pass.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

// --print writes no file but its saved round.
bool WroteOnlyTheRound(const FakePlatform& platform) {
  // all_of also holds for an empty list, as after a `none` rule, where nothing is drawn.
  return std::all_of(platform.created_beside.begin(), platform.created_beside.end(),
                     [](const std::string& path) { return path.ends_with(".seen"); });
}

const std::string kStorePath = "/w/Plumo.ini";

// Entries, each closed by a separator that carries its tags.
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"work entry", "; #work"},
    {"home entry", "; #home"},
    {"list entry\r\nsecond line", "; #list"},
    {"short work", "; #work #short"},
};

std::string Store(const std::vector<std::string>& rules, std::string_view files = "",
                  const std::vector<std::pair<std::string, std::string>>& entries = kEntries) {
  std::string store = "[Files]\r\nSigFile=/w/sig\r\n" + std::string(files);
  if (!rules.empty()) {
    store += "[Rules]\r\n";
    for (const std::string& rule : rules) store += rule + "\r\n";
  }
  store += Lines({"[Header]", "-- ", "head", ";", "[Body]", ";"});
  for (const auto& [text, separator] : entries) store += text + "\r\n" + separator + "\r\n";
  return store;
}

// The output expected for an entry of Store: the two header lines, then the entry. Line breaks
// inside `entry` have to be LF too.
std::string Signature(std::string_view entry) { return "-- \nhead\n" + std::string(entry) + "\n"; }

struct Fixture {
  FakePlatform platform;
  explicit Fixture(const std::string& store) {
    // This is the store's folder, so a request that names no store finds kStorePath.
    platform.working_directory = "/w";
    platform.files[kStorePath] = store;
  }
  int Print(PrintRequest request = {}) { return RunPrint(platform, request); }
};

MessageContext To(std::vector<std::string> to) { return MessageContext{std::move(to), "", {}}; }
MessageContext From(std::string from) { return MessageContext{{}, std::move(from), {}}; }
MessageContext Kind(MessageKind kind) { return MessageContext{{}, "", kind}; }

TEST(PrintRun, TheFirstRuleThatMatchesChooses) {
  const std::vector<std::string> rules = {
      "; a comment, and a blank line below",
      "",
      "to:*@work.example = #work -#short",
      "from:ada@home.example = #home",
      "reply = #list",
      "forward to:*@list.example = #short",
      "to:secret@* = none",
      "* = #short",
  };
  struct Case {
    MessageContext message;
    std::string printed;  // "" for none
  } cases[] = {
      {To({"bo@work.example"}), Signature("work entry")},
      {To({"Bo Smith <BO@Work.Example>"}), Signature("work entry")},
      {To({"x@y.example", "cc@work.example"}), Signature("work entry")},  // any To or Cc
      {From("ada@home.example"), Signature("home entry")},
      {MessageContext{{"bo@work.example"}, "ada@home.example", {}}, Signature("work entry")},
      {Kind(MessageKind::kReply), Signature("list entry\nsecond line")},
      {MessageContext{{"x@list.example"}, "", MessageKind::kForward}, Signature("short work")},
      {Kind(MessageKind::kForward), Signature("short work")},  // to: fails, "*" matches
      {To({"secret@anywhere"}), ""},
      {Kind(MessageKind::kNew), Signature("short work")},
  };
  for (const Case& c : cases) {
    Fixture f(Store(rules));
    EXPECT_EQ(f.Print({"", {}, c.message}), 0);
    EXPECT_EQ(f.platform.standard_output, c.printed) << c.printed;
    EXPECT_EQ(f.platform.standard_error, "");
    EXPECT_TRUE(WroteOnlyTheRound(f.platform));
    EXPECT_TRUE(f.platform.messages.empty());
  }
}

TEST(PrintRun, WithoutAMatchingRuleEveryEntryMayBeDrawn) {
  std::set<std::string> printed;
  // The rule does not match, so all four entries pass. Only the last field of the clock reading
  // changes, and each run has a new platform without a saved round; the 100 readings together have
  // to bring up every entry.
  for (int h = 0; h < 100; ++h) {
    Fixture f(Store({"to:*@work.example = #work"}));
    f.platform.clock_readings = {{9, 0, 0, h}};
    ASSERT_EQ(f.Print({"", {}, To({"bo@elsewhere.example"})}), 0);
    printed.insert(f.platform.standard_output);
  }
  EXPECT_EQ(printed.size(), kEntries.size());
}

// The rule alone would pass "work entry" and "short work"; requiring #short as well leaves the
// second. Nothing is relaxed, so there is no note.
TEST(PrintRun, TheCommandLineNarrowsTheRule) {
  EntryFilter filter;
  filter.required = {"short"};
  Fixture f(Store({"* = #work"}));
  EXPECT_EQ(f.Print({"", filter, {}}), 0);
  EXPECT_EQ(f.platform.standard_output, Signature("short work"));
  EXPECT_EQ(f.platform.standard_error, "");
}

// No entry has #missing, so the rule's tag and its line limit are dropped together: the list entry
// can come although it has two lines. The exclusion from the command line is kept, so three of the
// four entries remain and the note does not name it.
TEST(PrintRun, NothingLeftDrawsWithoutTheRequiredTagsAndLineLimitWithOneNote) {
  std::set<std::string> printed;
  for (int h = 0; h < 60; ++h) {
    EntryFilter filter;
    filter.excluded = {"home"};
    Fixture f(Store({"* = #missing lines<=1"}));
    f.platform.clock_readings = {{9, 0, 0, h}};
    ASSERT_EQ(f.Print({"", filter, {}}), 0);
    EXPECT_EQ(f.platform.standard_error, "no entry passes #missing lines<=1; drawn without them\n");
    printed.insert(f.platform.standard_output);
  }
  // The exclusion still holds.
  EXPECT_EQ(printed,
            (std::set<std::string>{Signature("work entry"), Signature("list entry\nsecond line"),
                                   Signature("short work")}));
}

// Every entry has an excluded tag, "short work" through #work, so dropping #short does not help
// and both notes come. This is no failure: the status is 0.
TEST(PrintRun, AnExclusionThatLeavesNothingGivesTheHeaderAlone) {
  EntryFilter filter;
  filter.excluded = {"work", "home", "list"};
  Fixture f(Store({"* = #short"}));
  EXPECT_EQ(f.Print({"", filter, {}}), 0);
  EXPECT_EQ(f.platform.standard_output, "-- \nhead\n");
  EXPECT_EQ(f.platform.standard_error,
            "no entry passes #short; drawn without them\n"
            "no entry passes -#work -#home -#list; the signature is the header alone\n");
}

// The message names the store as Plumo.ini by default, and by the path given where there is an
// option. Standard output stays empty because the rules are read before anything is drawn.
TEST(PrintRun, ABrokenRuleFailsNamingItsLineAndPrintsNothing) {
  struct Case {
    std::string store;
    std::string store_option;
    std::string error;
  } cases[] = {
      {Store({"* = #work", "to:*@x.example #work"}), "",
       "plumo: Plumo.ini line 5: the rule has no = between its condition and its action. "
       "plumo-edit check shows every line that cannot be read.\n"},
      {Store({"sometimes = #work"}), "/s/other.ini",
       "plumo: /s/other.ini line 4: \"sometimes\" is no condition: to:GLOB, from:GLOB, new, "
       "reply, forward or *. plumo-edit check shows every line that cannot be read.\n"},
      // A broken line after the one that matches still fails: no rule can be trusted.
      {Store({"* = #work", "* = lines<=0"}), "",
       "plumo: Plumo.ini line 5: \"lines<=0\" needs a number of lines from 1 to 999999999. "
       "plumo-edit check shows every line that cannot be read.\n"},
  };
  for (const Case& c : cases) {
    Fixture f(c.store);
    f.platform.files["/s/other.ini"] = c.store;
    EXPECT_EQ(f.Print({c.store_option, {}, {}}), 1);
    EXPECT_EQ(f.platform.standard_error, c.error);
    EXPECT_EQ(f.platform.standard_output, "");
    EXPECT_TRUE(f.platform.messages.empty()) << "no dialog";
  }
}

// Rev swaps the two blocks, not the lines within them. The store's SigFile names /w/sig, and a
// file written there would make the count three.
TEST(PrintRun, RevPutsTheEntryFirstWithoutAnyFile) {
  Fixture f(Store({"* = #home"}, "Rev=1\r\n"));
  EXPECT_EQ(f.Print(), 0);
  EXPECT_EQ(f.platform.standard_output, "home entry\n-- \nhead\n");
  EXPECT_TRUE(WroteOnlyTheRound(f.platform)) << "no Plumo.tmp";
  EXPECT_EQ(f.platform.files.size(), 2u) << "the store and its round";
}

// The entry has two lines, to show that the line end inside an entry is changed as well as the
// last one.
TEST(PrintRun, LinesEndAsThisSystemsDoWhateverTheStoreHas) {
  const std::string crlf = Store({"* = #list"});
  const std::string lf = WithLineFeeds(crlf);
  for (const std::string* store : {&crlf, &lf}) {
    for (const std::string line_end : {"\n", "\r\n"}) {
      Fixture f(*store);
      f.platform.line_end = line_end;
      EXPECT_EQ(f.Print(), 0);
      EXPECT_EQ(f.platform.standard_output, "-- " + line_end + "head" + line_end + "list entry" +
                                                line_end + "second line" + line_end);
    }
  }
}

TEST(PrintRun, TheStoreIsTheOneStoreNames) {
  struct Case {
    std::string working_directory;
    std::string store_option;
    std::string path;
  } cases[] = {
      {"/w", "", "/w/Plumo.ini"},
      {"/elsewhere", "/w/Plumo.ini", "/w/Plumo.ini"},
      {"/w", "sub/mine.ini", "/w/sub/mine.ini"},
  };
  // Only c.path holds a store, so a name resolved to another place would fail as missing. A
  // relative option starts from the working directory: sub/mine.ini in /w is /w/sub/mine.ini.
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.working_directory = c.working_directory;
    // Relative names in it would lead into the store's folder; --print writes none.
    platform.files[c.path] = Store({"* = #home"}, "Rev=1\r\nSigFile=sig\r\n");
    EXPECT_EQ(RunPrint(platform, {c.store_option, {}, {}}), 0) << platform.standard_error;
    EXPECT_EQ(platform.standard_output, "home entry\n-- \nhead\n");
    EXPECT_TRUE(WroteOnlyTheRound(platform));
  }
}

TEST(PrintRun, FailuresGoToStandardErrorWithStatusOne) {
  struct Case {
    std::string store;
    std::string error_begins;
  } cases[] = {
      {"", "plumo: Plumo.ini was not found! See Plumo Help!\nplumo looked for it in /w.\n"},
      {"[Files]\r\n[Header]\r\nhead\r\n;\r\n",
       "plumo: Plumo.ini has no [Body] section! See Plumo Help!\n"},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.working_directory = "/w";
    // An empty text means that there is no store file at all, not an empty one.
    if (!c.store.empty()) platform.files[kStorePath] = c.store;
    EXPECT_EQ(RunPrint(platform, {}), 1);
    EXPECT_TRUE(platform.standard_error.starts_with(c.error_begins)) << platform.standard_error;
    EXPECT_EQ(platform.standard_output, "");
    EXPECT_TRUE(platform.messages.empty());
  }
  Fixture unreadable(Store({}));
  // The read breaks off part of the way through the store. Nothing is printed, since RunPrint
  // writes only once the whole signature is built.
  unreadable.platform.read_failures_after[kStorePath] = 40;
  EXPECT_EQ(unreadable.Print(), 1);
  EXPECT_EQ(unreadable.platform.standard_output, "");
  EXPECT_NE(unreadable.platform.standard_error.find("Error#: 100"), std::string::npos);
}

TEST(PrintRun, AWriteToStandardOutputThatFailsIsAFailure) {
  Fixture f(Store({}));
  // The signature is complete by then; it is WriteOut that fails, and RunPrint reports its code as
  // it does any other failure.
  f.platform.standard_output_failure = 101;
  EXPECT_EQ(f.Print(), 1);
  EXPECT_NE(f.platform.standard_error.find("Error#: 101"), std::string::npos);
}

// A store replaced after its entries were read could put another text at the entry's
// offset: it is read again as it is then.
TEST(PrintRun, AStoreReplacedMeanwhileIsReadAgain) {
  Fixture f(Store({"* = #home"}));
  int opens = 0;
  f.platform.before_open = [&](const std::string& path) {
    // Only opens of the store are counted. With one for the settings and one for the catalog, the
    // third is the entry's, when the drawn offset belongs to the old text. The identity then
    // differs and BuildSignature makes a second attempt, during which the count is past 3 and the
    // store stays as it is.
    if (path == kStorePath && ++opens == 3) {
      f.platform.files[kStorePath] = Store({"* = #home"}, "", {{"new home entry", "; #home"}});
    }
  };
  EXPECT_EQ(f.Print(), 0);
  EXPECT_EQ(f.platform.standard_output, Signature("new home entry"));
}

// What --print writes is what a signature file of the same entry holds, but for its line
// ends: the same lines, cut as the pass cuts them, in the same order.
TEST(PrintRun, PrintsWhatTheSignaturePassWritesForTheSameEntry) {
  const std::string long_line(100, 'x');
  // The bare LF in the third entry is part of its line while the store has CR LF, but ends a line
  // once WithLineFeeds has changed the store. The second entry is a single empty line.
  const std::string body_crlf =
      Lines({"[Body]", "; not the first entry", long_line, "caf\xC3\xA9", "; #e1", "", "; #e2",
             "bare\nline feed", "; #e3", "  indented", "", "trailing blank", "; #e4"});
  const std::string header_crlf = Lines({"[Header]", "-- ", long_line + "h", "", ";"});
  struct Shape {
    std::string name;
    std::string store;
    std::vector<std::string> tags;  // one that picks each entry; "" for no filter
  };
  std::vector<Shape> shapes;
  for (bool lf : {false, true}) {
    for (bool rev : {false, true}) {
      std::string store =
          "[Files]\r\nSigs=4\r\n" + std::string(rev ? "Rev=1\r\n" : "") + header_crlf + body_crlf;
      if (lf) store = WithLineFeeds(store);
      shapes.push_back(
          {std::string(lf ? "lf" : "crlf") + (rev ? " rev" : ""), store, {"e1", "e2", "e3", "e4"}});
    }
  }
  // An entry with no closing separator has no tags to pick it by, so this shape and the next run
  // without a filter.
  shapes.push_back({"unclosed", "[Header]\r\nhead\r\n;\r\n[Body]\r\n;\r\nonly\r\nentry\r\n", {""}});
  shapes.push_back({"no separator", "[Header]\r\nhead\r\n;\r\n[Body]\r\nnever\r\n", {""}});
  shapes.push_back({"no header", "[Body]\r\n;\r\none\r\n; #e1\r\n", {"e1"}});
  for (const Shape& shape : shapes) {
    for (size_t k = 0; k < shape.tags.size(); ++k) {
      Fixture f(shape.store);
      EntryFilter filter;
      if (!shape.tags[k].empty()) filter.required = {shape.tags[k]};
      ASSERT_EQ(f.Print({"", filter, {}}), 0) << shape.name << f.platform.standard_error;
      EXPECT_EQ(f.platform.standard_error, "") << shape.name;

      FakePlatform pass_platform;
      pass_platform.files[kStorePath] = shape.store;
      PendingResult result;
      int code = 0;
      TextReader store(pass_platform.OpenForReading(kStorePath, &code), &result);
      PassSettings settings;
      // These settings have to agree with the store's text: the shapes with four tags are those
      // that say Sigs=4. Entries are numbered from 1, so tag e3, at k = 2, is entry 3.
      settings.sigs = shape.tags.size() > 1 ? 4 : -1;
      settings.rev = shape.store.find("Rev=1") != std::string::npos;
      settings.entry = shape.tags[k].empty() ? 0 : static_cast<int64_t>(k) + 1;
      ASSERT_FALSE(
          RunSignaturePass(pass_platform, store, "/w/sig", settings, {9, 0, 0, 0}, result));
      // The print run ends its lines in LF here, so the file's line ends are made LF before the
      // two are compared.
      EXPECT_EQ(f.platform.standard_output, WithLineFeeds(pass_platform.files["/w/sig"]))
          << shape.name << " entry " << k + 1;
    }
  }
}

}  // namespace
}  // namespace plumo
