/*
 * Runs RunRotator from start to exit code against a FakePlatform, whose in-memory files, clock
 * readings and injected failures take the place of the real system. A test arranges a store, runs
 * once or more, then compares the written signature files, messages and started programs with what
 * the store allows. Tests about rereading hook before_open to count opens of the store, or to
 * change it between the passes, and some measure bytes_read. Where a test needs a certain entry,
 * ClockFor searches for a clock reading that DrawBelow turns into it, so expectations rest on the
 * same draw the passes use.
 */
#include "rotator/rotator_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/fake_platform.h"
#include "product/product.h"
#include "rotator/messages.h"
#include "signature/entry_index.h"
#include "signature/entry_index_rebuild.h"
#include "signature/random_draw.h"
#include "signature/signature_pass.h"
#include "store/files_settings.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

// Has to be the fixture's working directory joined with Plumo.ini, since a run without --store
// looks there.
const std::string kStorePath = "/w/Plumo.ini";

// Compared byte for byte with the message shown, so the spelling, the two spaces and the lone \r
// all count.
std::string IoErrorMessage(int code) {
  return "An I/O error occured.  Error#: " + std::to_string(code) + "\rPlease report this to " +
         std::string(kSupportAddress) + ".";
}

// `files_keys` goes straight in front of Sigs=2, so it must end with its own line end. The body
// closes two entries, "one" and "two", which matches Sigs=2: a draw lands on one of them.
std::string Store(std::string_view files_keys) {
  return "[Files]\r\n" + std::string(files_keys) +
         Lines({"Sigs=2", " ", "[Header]", "head", ";", "", "[Body]", ";", "one", ";", "two", ";"});
}

// Each test or case builds its own, so files, failures and recorded calls don't carry over. Tests
// change `platform` before Run, which reads the store from it at that moment.
struct Fixture {
  FakePlatform platform;
  Fixture() {
    platform.working_directory = "/w";
    platform.files[kStorePath] =
        Store(Lines({"MailClient=mail", "SigFile=/w/sig1", "Sig2File=/w/sig2"}));
  }
  int Run() { return RunRotator(platform); }
  // A count other than one is recorded as a failure without stopping the test; with no message the
  // empty text is returned, so that nothing indexes an empty vector.
  std::string OnlyMessage() {
    EXPECT_EQ(platform.messages.size(), 1u);
    return platform.messages.empty() ? "" : platform.messages[0].text;
  }
};

// Everything a pass over Store() may write: the header followed by one of the two entries. Tests
// that don't fix the clock check for membership here instead of one text.
const std::set<std::string> kSignatures = {Lines({"head", "one"}), Lines({"head", "two"})};

TEST(RotatorRun, WritesBothFilesThenStartsTheMailClient) {
  Fixture f;
  EXPECT_EQ(f.Run(), 0);
  EXPECT_TRUE(f.platform.messages.empty());
  EXPECT_EQ(f.platform.started, std::vector<std::string>{"mail"});
  EXPECT_TRUE(kSignatures.count(f.platform.files["/w/sig1"]));
  EXPECT_TRUE(kSignatures.count(f.platform.files["/w/sig2"]));
  // Both targets are named, so neither pass may fall back to standard output.
  EXPECT_EQ(f.platform.standard_output, "");
}

TEST(RotatorRun, EmptyMailClientWritesBothFilesAndStartsNothing) {
  Fixture f;
  f.platform.files[kStorePath] =
      Store(Lines({"MailClient=", "SigFile=/w/sig1", "Sig2File=/w/sig2"}));
  // An attempted start would fail and turn the exit code into 1.
  f.platform.start_succeeds = false;  // nothing may be tried
  EXPECT_EQ(f.Run(), 0);
  EXPECT_TRUE(f.platform.messages.empty());
  EXPECT_TRUE(f.platform.started.empty());
  EXPECT_EQ(f.platform.standard_error, "");
  EXPECT_TRUE(kSignatures.count(f.platform.files["/w/sig1"]));
  EXPECT_TRUE(kSignatures.count(f.platform.files["/w/sig2"]));
}

// Two passes with the same reading must agree, and two with different readings must be free to
// differ.
TEST(RotatorRun, EachPassIsSeededFromItsOwnClockReading) {
  std::set<std::pair<std::string, std::string>> pairs;
  for (int h = 0; h < 100; ++h) {
    for (bool same : {true, false}) {
      Fixture f;
      // The modulo keeps the hundredths in range: for h = 99 the second reading gets 0, not 100.
      f.platform.clock_readings = {{7, 0, 0, h}, {7, 0, 0, same ? h : (h + 1) % 100}};
      ASSERT_EQ(f.Run(), 0);
      if (same) {
        EXPECT_EQ(f.platform.files["/w/sig1"], f.platform.files["/w/sig2"]);
      }
      pairs.insert({f.platform.files["/w/sig1"], f.platform.files["/w/sig2"]});
    }
  }
  // Two entries for each of two files give 2 * 2 = 4 pairs. If the second pass reused the first
  // reading, only the two pairs with equal files would turn up.
  EXPECT_EQ(pairs.size(), 4u) << "both passes reach both entries independently";
}

TEST(RotatorRun, EmptySecondTargetGoesToStandardOutput) {
  Fixture f;
  // Without a Sig2File key the second target is empty.
  f.platform.files[kStorePath] = Store(Lines({"MailClient=mail", "SigFile=/w/sig1"}));
  EXPECT_EQ(f.Run(), 0);
  EXPECT_TRUE(kSignatures.count(f.platform.standard_output));
  // A third file would mean that the empty name was created as a file, or that something else was
  // left behind.
  EXPECT_EQ(f.platform.files.size(), 2u);  // the store and sig1
}

TEST(RotatorRun, SameFileTwiceIsWrittenByBothPasses) {
  Fixture f;
  // No MailClient key here, which is not the same as an empty one: the default client is started,
  // as the last check shows, while an empty value starts nothing.
  f.platform.files[kStorePath] = Store(Lines({"SigFile=/w/s", "Sig2File=/w/s"}));
  f.platform.clock_readings = {{1, 0, 0, 0}, {1, 0, 0, 1}};
  EXPECT_EQ(f.Run(), 0);
  EXPECT_TRUE(kSignatures.count(f.platform.files["/w/s"]));
  EXPECT_EQ(f.platform.started, std::vector<std::string>{"C:\\Internet\\Eudora.exe"});
}

// Joining "/" and the file name must give "/Plumo.ini", not "//Plumo.ini". The fixture's store
// under /w is still there, so the first path opened is what tells.
TEST(RotatorRun, StorePathIsNotDoubledAtTheRoot) {
  Fixture f;
  f.platform.working_directory = "/";
  f.platform.files["/Plumo.ini"] = f.platform.files[kStorePath];
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.platform.opened.front(), "/Plumo.ini");
}

// Each case spoils one thing in a fresh fixture. An open that fails with code 2 reads as a missing
// store, with code 5 as an I/O error; likewise a signature file that fails with 3 gets the advice
// to see the help, with 5 the I/O text.
TEST(RotatorRun, EveryFailureShowsOneMessageExitsOneAndStartsNothing) {
  struct Case {
    const char* name;
    void (*arrange)(FakePlatform&);
    std::string text;
  } cases[] = {
      {"store missing", [](FakePlatform& p) { p.files.erase(kStorePath); },
       "Plumo.ini was not found!\rSee Plumo Help!"},
      {"store is a directory",
       [](FakePlatform& p) {
         // The file has to go first, so that the path names a directory alone.
         p.files.erase(kStorePath);
         p.directories.insert(kStorePath);
       },
       "Plumo.ini was not found!\rSee Plumo Help!"},
      {"store gone at the first open", [](FakePlatform& p) { p.open_failures[kStorePath] = 2; },
       "Plumo.ini was not found!\rSee Plumo Help!"},
      {"store unreadable", [](FakePlatform& p) { p.open_failures[kStorePath] = 5; },
       IoErrorMessage(5)},
      {"signature directory missing", [](FakePlatform& p) { p.create_failures["/w/sig1"] = 3; },
       "Could not write signature file!\rSee Plumo Help!"},
      {"signature file read-only", [](FakePlatform& p) { p.create_failures["/w/sig1"] = 5; },
       IoErrorMessage(5)},
      {"second signature file", [](FakePlatform& p) { p.create_failures["/w/sig2"] = 3; },
       "Could not write signature file!\rSee Plumo Help!"},
      {"first file's disk full", [](FakePlatform& p) { p.write_failures["/w/sig1"] = 101; },
       IoErrorMessage(101)},
      {"last file's disk full", [](FakePlatform& p) { p.write_failures["/w/sig2"] = 101; },
       IoErrorMessage(101)},
      {"store read fails", [](FakePlatform& p) { p.read_failures_after[kStorePath] = 100; },
       IoErrorMessage(100)},
      {"[Files] read fails", [](FakePlatform& p) { p.read_failures_after[kStorePath] = 12; },
       IoErrorMessage(100)},
      {"no body",
       [](FakePlatform& p) {
         // This store has no [Files] either, so the settings come from defaults and the run gets
         // as far as looking for [Body].
         p.files[kStorePath] = Lines({"[Header]", "h", ";"});
       },
       "Plumo.ini has no [Body] section!\rSee Plumo Help!"},
      {"mail client does not start", [](FakePlatform& p) { p.start_succeeds = false; },
       "Could not start the mail client!\rSee Plumo Help!"},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.arrange(f.platform);
    EXPECT_EQ(f.Run(), 1) << c.name;
    EXPECT_EQ(f.OnlyMessage(), c.text) << c.name;
    // OnlyMessage does not stop the test, so this must, before messages[0] is read.
    ASSERT_FALSE(f.platform.messages.empty());
    EXPECT_EQ(f.platform.messages[0].caption, RotatorCaption());
    EXPECT_EQ(f.platform.messages[0].style, MessageStyle::kWarning);
    // The case whose text names the mail client is the one where a start is tried; in the others
    // the run has to end before that.
    if (c.text.find("mail client") == std::string::npos) {
      EXPECT_TRUE(f.platform.started.empty()) << c.name;
    }
  }
}

// The store is recognized under its own name, through a link and by file identity. Writing to any
// of these would destroy the user's entries, so the run must refuse before the first write, even
// when only the second target is the store.
TEST(RotatorRun, SignatureFileThatIsTheStoreIsRefusedBeforeAnythingIsTouched) {
  struct Case {
    const char* name;
    std::string keys;
    void (*arrange)(FakePlatform&);
  } cases[] = {
      {"SigFile", Lines({"SigFile=/w/Plumo.ini", "Sig2File=/w/sig2"}), [](FakePlatform&) {}},
      {"Sig2File", Lines({"SigFile=/w/sig1", "Sig2File=/w/Plumo.ini"}), [](FakePlatform&) {}},
      {"a link to the store", Lines({"SigFile=/w/link", "Sig2File=/w/sig2"}),
       [](FakePlatform& p) { p.links["/w/link"] = kStorePath; }},
      {"a hard link to the store", Lines({"SigFile=/w/sig1", "Sig2File=/w/hard"}),
       [](FakePlatform& p) {
         p.files["/w/hard"] = p.files[kStorePath];
         // Two different names with one identity: comparing paths would not reveal that they are
         // the same file.
         p.identities[kStorePath] = p.identities["/w/hard"] = {7, 42, 0, 0};
       }},
      {"Plumo.tmp a link to the store, Rev on", Lines({"SigFile=/w/sig1", "Rev=1"}),
       [](FakePlatform& p) { p.links["Plumo.tmp"] = kStorePath; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.platform.files[kStorePath] = Store(c.keys);
    // Old contents make a truncated or rewritten signature file visible in the comparison below.
    f.platform.files["/w/sig1"] = "old 1";
    f.platform.files["/w/sig2"] = "old 2";
    c.arrange(f.platform);
    // Taken after `arrange`, so that the files a case adds belong to the expected state.
    const auto before = f.platform.files;
    EXPECT_EQ(f.Run(), 1);
    EXPECT_EQ(f.OnlyMessage(), "Could not write signature file!\rSee Plumo Help!");
    // Comparing the whole map catches files created, changed or removed, the store among them.
    EXPECT_EQ(f.platform.files, before);
    // The last case names no Sig2File, so its second signature would have gone here.
    EXPECT_EQ(f.platform.standard_output, "");
    EXPECT_TRUE(f.platform.started.empty());
  }
  // Plumo.tmp is no target without Rev.
  Fixture f;
  // The same link as in the last case, but with Rev off nothing is written to Plumo.tmp, so the
  // run must go through.
  f.platform.links["Plumo.tmp"] = kStorePath;
  EXPECT_EQ(f.Run(), 0);
}

// The signature path has 254 + 48 = 302 characters and the client's 5 + 300 + 5 = 310, both past
// 255. A cut name would write or start something else.
TEST(RotatorRun, LongNamesAreUsedWhole) {
  const std::string directory = "/w/" + std::string(250, 'd') + "/";
  const std::string sig_file = directory + "Mail signatures archive for the whole family.txt";
  const std::string client = "/opt/" + std::string(300, 'm') + "/mail";
  Fixture f;
  // The directory is registered without its trailing slash.
  f.platform.directories.insert(directory.substr(0, directory.size() - 1));
  f.platform.files[kStorePath] =
      Store(Lines({"MailClient=" + client, "SigFile=" + sig_file, "Sig2File=/w/sig2"}));
  EXPECT_EQ(f.Run(), 0);
  EXPECT_TRUE(kSignatures.count(f.platform.files[sig_file]));
  EXPECT_EQ(f.platform.started, std::vector<std::string>{client});
}

// The settings come from the first open of the store. When only that open fails, the
// Windows defaults must not stand in for them: they name other files.
TEST(RotatorRun, AFailedOpenForTheSettingsIsNoDefault) {
  // Code 2 gives the text for a missing store, the other codes the I/O text with their number.
  for (int code : {2, 4, 5, 31}) {
    SCOPED_TRACE(code);
    Fixture f;
    int opens = 0;
    f.platform.before_open = [&](const std::string& path) {
      if (path != kStorePath) return;
      // The first open fails and later ones succeed. A run that went on with default settings
      // would therefore find its entries and write files, which the comparison with `before` would
      // show.
      if (opens++ == 0) {
        f.platform.open_failures[kStorePath] = code;
      } else {
        f.platform.open_failures.erase(kStorePath);
      }
    };
    const auto before = f.platform.files;
    EXPECT_EQ(f.Run(), 1);
    EXPECT_EQ(f.OnlyMessage(),
              code == 2 ? "Plumo.ini was not found!\rSee Plumo Help!" : IoErrorMessage(code));
    EXPECT_EQ(f.platform.files, before);
    EXPECT_TRUE(f.platform.started.empty());
  }
}

TEST(RotatorRun, MissingStoreTouchesNoFile) {
  Fixture f;
  f.platform.files.clear();
  EXPECT_EQ(f.Run(), 1);
  EXPECT_TRUE(f.platform.files.empty());
  // The run notices that the store is absent without trying to open anything.
  EXPECT_TRUE(f.platform.opened.empty());
}

// [Files] lines that make a store too large to be read once for both passes.
std::string FilesPadding(std::string_view line_end = "\r\n") {
  // 700 lines of 107 bytes with CR LF come to 74 900 bytes. `line_end` must be the one the rest of
  // the store uses, or the padding would mix line ends.
  std::string padding;
  for (int i = 0; i < 700; ++i) padding += "Note=" + std::string(100, 'n') + std::string(line_end);
  return padding;
}

// Needs the padding: a small store is opened twice, so the third open that triggers the removal
// would not come.
TEST(RotatorRun, StoreGoneBeforeTheSecondPassIsReportedThere) {
  Fixture f;
  f.platform.files[kStorePath] =
      Store(Lines({"MailClient=mail", "SigFile=/w/sig1", "Sig2File=/w/sig2"}) + FilesPadding());
  int opens = 0;
  // The settings, the first pass, then the second pass open the store.
  f.platform.before_open = [&f, &opens](const std::string& path) {
    // The path is tested first, so opens of other files don't advance the count.
    if (path == kStorePath && ++opens == 3) f.platform.files.erase(kStorePath);
  };
  f.platform.files["/w/sig2"] = "old";
  EXPECT_EQ(f.Run(), 1);
  // Code 2 gives the I/O text here, not the one for a missing store, because the run had already
  // found and read it.
  EXPECT_EQ(f.OnlyMessage(), IoErrorMessage(2));
  EXPECT_TRUE(kSignatures.count(f.platform.files["/w/sig1"]));
  // The old second file survives: it is not touched until the store has been opened for its pass.
  EXPECT_EQ(f.platform.files["/w/sig2"], "old");
  EXPECT_TRUE(f.platform.started.empty());
}

TEST(RotatorRun, SmallStoreIsOpenedOnceForBothPasses) {
  Fixture f;
  int opens = 0;
  // The settings, then the first pass; the second reads what the first read.
  f.platform.before_open = [&f, &opens](const std::string& path) {
    // The replacement names no targets. That both files are still written to /w/sig1 and /w/sig2
    // shows that the targets stay those of the first open.
    if (path == kStorePath && ++opens == 2) f.platform.files[kStorePath] = Store("Sigs=9\r\n");
  };
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(opens, 2);
  EXPECT_TRUE(kSignatures.count(f.platform.files["/w/sig1"]));
  EXPECT_TRUE(kSignatures.count(f.platform.files["/w/sig2"]));
  EXPECT_EQ(f.platform.started.size(), 1u);
}

TEST(RotatorRun, SmallStoreReadOnceWritesWhatReadsPassByPassWrite) {
  // The same store with and without [Files] padding that makes it too large to hold:
  // the same clock readings give both files the same bytes either way.
  struct Case {
    // The store is built as `before`, [Files], `keys`, optional padding, `rest`, `after`, with
    // `line_end` closing each line.
    const char* name;
    std::vector<std::string> keys;  // before the padding
    std::vector<std::string> rest;  // after it
    std::string line_end = "\r\n";
    std::string before = "";  // before [Files]
    std::string after = "";   // after the lines
  };
  // Three closed entries, the first of two lines, then "tail", which no ";" closes.
  const std::vector<std::string> body = {"[Header]", "head", ";", "[Body]", ";", "one", "line",
                                         ";",        "two",  ";", "three",  ";", "tail"};
  const Case cases[] = {
      {"CR LF", {"Sigs=3"}, body},
      {"LF", {"Sigs=3"}, body, "\n"},
      {"CR", {"Sigs=3"}, body, "\r"},
      {"Rev", {"Sigs=3", "Rev=1"}, body},
      {"a byte-order mark", {"Sigs=3"}, body, "\r\n", "\xEF\xBB\xBF"},
      {"Sigs past the closed entries", {"Sigs=40"}, body},
      {"no Sigs", {}, body},
      {"the text ended by 0x1A", {"Sigs=9"}, body, "\r\n", "", "\x1A\r\nx\r\n;\r\n"},
      {"long lines",
       {"Sigs=2"},
       {"[Header]", std::string(300, 'h'), ";", "[Body]", ";", std::string(200, 'e'), ";", "x",
        ";"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Joins with the case's own line end, so that one list of lines serves CR LF, LF and CR alike.
    auto text = [&](const std::vector<std::string>& lines) {
      std::string joined;
      for (const std::string& line : lines) joined += line + c.line_end;
      return joined;
    };
    std::vector<std::string> keys = {"MailClient=mail", "SigFile=/w/sig1", "Sig2File=/w/sig2"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    const std::string rest = text(c.rest) + c.after;
    const std::string head = c.before + "[Files]" + c.line_end + text(keys);
    // Index 0 holds the files of the small store, index 1 those of the padded one.
    std::map<std::string, std::string> written[2];
    for (int padded = 0; padded < 2; ++padded) {
      Fixture f;
      // The padding stands between the keys and the header, so it still belongs to [Files] and
      // must not change what is written.
      f.platform.files[kStorePath] = head + (padded ? FilesPadding(c.line_end) : "") + rest;
      // Fixed readings make both runs draw alike; any difference then comes from the way the store
      // was read.
      f.platform.clock_readings = {{9, 1, 2, 3}, {9, 1, 2, 47}};
      int opens = 0;
      f.platform.before_open = [&](const std::string& path) { opens += path == kStorePath; };
      ASSERT_EQ(f.Run(), 0);
      // Proves that the two runs really took different ways: one open per pass when padded, one
      // for both passes otherwise, plus the one for the settings.
      EXPECT_EQ(opens, padded ? 3 : 2);
      written[padded] = {{"/w/sig1", f.platform.files["/w/sig1"]},
                         {"/w/sig2", f.platform.files["/w/sig2"]}};
    }
    EXPECT_EQ(written[0], written[1]);
    // Two empty results would compare equal too.
    EXPECT_FALSE(written[0]["/w/sig1"].empty());
  }
}

// A clock reading for which `wanted` holds.
ClockReading ClockWhere(const std::function<bool(const ClockReading&)>& wanted) {
  // Tries up to 60 * 60 * 100 = 360 000 readings within one hour and returns the first that fits,
  // so the result is the same on each run.
  for (int m = 0; m < 60; ++m) {
    for (int s = 0; s < 60; ++s) {
      for (int h = 0; h < 100; ++h) {
        ClockReading clock{9, m, s, h};
        if (wanted(clock)) return clock;
      }
    }
  }
  // The failure is recorded but the test goes on with a default reading, so later mismatches may
  // follow from this one.
  ADD_FAILURE() << "no clock reading draws what is wanted";
  return {};
}

// A clock reading that takes a pass with a Sigs of `sigs`, over a body that closes
// `closed` entries, to entry `entry`: by the draw below Sigs, or, where Sigs reaches
// past the entry after the last closed one, by the draw among the closed entries once
// the pass has counted them.
ClockReading ClockFor(int64_t entry, uint32_t sigs, uint32_t closed) {
  // Draws count from 0 and entries from 1, hence the + 1. With 3000 closed entries, a Sigs of 3001
  // still takes this branch, and entry 3001 is the unclosed one.
  if (sigs <= closed + 1) {
    return ClockWhere([&](const ClockReading& c) { return DrawBelow(c, sigs) + 1 == entry; });
  }
  return ClockWhere([&](const ClockReading& c) {
    // One reading has to satisfy both draws. For Sigs 9999 and entry 1500 over 3000 closed
    // entries, the first draw must land past 3000 and the second, below 3000, must give 1499.
    return DrawBelow(c, sigs) + 1 > closed && DrawBelow(c, closed) + 1 == entry;
  });
}

// The entries two passes go to.
struct TwoDraws {
  const char* name;
  uint32_t sigs;
  int64_t first, second;

  // `closed` must be the number of entries the store really closes, or the readings lead to other
  // entries than `first` and `second`.
  std::vector<ClockReading> Clocks(uint32_t closed) const {
    return {ClockFor(first, sigs, closed), ClockFor(second, sigs, closed)};
  }
};

// A store of `count` entries of unequal lengths, each holding `tag` and its number.
std::string NumberedStore(const std::string& sigs_line, int count, const std::string& tag) {
  // `sigs_line` may hold several [Files] lines and must end with a line end, as the header follows
  // it directly.
  std::string store = Lines({"[Files]", "MailClient=mail", "SigFile=/w/sig1", "Sig2File=/w/sig2"}) +
                      sigs_line + Lines({"[Header]", "head", ";", "[Body]", ";"});
  for (int i = 1; i <= count; ++i) {
    // Up to six dots, by number modulo 7, vary the lengths: entry 6 gets six, entry 7 none. A
    // start computed from a constant entry size would miss.
    store += Lines({tag + " " + std::to_string(i) + std::string(i % 7, '.'), ";"});
  }
  return store;
}

// The signature one pass over `store` writes with `clock`, reading all it needs afresh.
std::string FreshSignature(const std::string& store, const ClockReading& clock) {
  // A platform of its own, so nothing learned by the run under test can reach this pass. It gives
  // the expected text for the comparisons.
  FakePlatform platform;
  platform.files["s"] = store;
  // Declared before the reader, which keeps a pointer to it, so that it is destroyed after the
  // reader.
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("s", &code), &result);
  PassSettings settings{ReadFilesSettings(platform, "s").sigs, false};
  EXPECT_EQ(RunSignaturePass(platform, reader, "out", settings, clock, result), std::nullopt);
  return platform.files["out"];
}

TEST(RotatorRun, SecondPassWritesWhatAFreshReadWouldWrite) {
  // The second pass starts from what the first learned of an unchanged store; of a store
  // replaced between the passes it learns nothing. Each store closes 3 000 entries, enough
  // for the first pass to note where many begin, and ends in an unclosed one; a Sigs of
  // 9 999 makes the passes count the entries.
  const TwoDraws cases[] = {{"before the first", 3000, 20, 5},
                            {"before the first, past where it noted entries", 3000, 2000, 1500},
                            {"just before the first", 3000, 2000, 1999},
                            {"one whose start the first noted", 3000, 2000, 1024},
                            {"the same", 3000, 2000, 2000},
                            {"just after", 3000, 2000, 2001},
                            {"far after", 3000, 2000, 2990},
                            {"counted, before", 9999, 2000, 1500},
                            {"counted, the same", 9999, 2000, 2000},
                            {"counted, far after", 9999, 2000, 2990},
                            {"Sigs leads the second to the unclosed one", 3001, 2000, 3001},
                            {"Sigs leads the first to the unclosed one", 3001, 3001, 1500}};
  for (const TwoDraws& c : cases) {
    for (bool replaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (replaced ? ", replaced" : ""));
      const std::string sigs = "Sigs=" + std::to_string(c.sigs);
      // Entries long enough that the store is opened for each pass.
      const std::string before =
          NumberedStore(Lines({sigs}), 3000, "entry of a store read pass by pass") + "the tail\r\n";
      // The extra Time=30 line and the different entry text shift where entries begin, so a
      // position remembered from the first store would give wrong text. Sigs and the number of
      // closed entries stay the same, so the chosen readings still lead to the same entry numbers.
      const std::string after =
          replaced ? NumberedStore(Lines({sigs, "Time=30"}), 3000, "other of a store read pass") +
                         "the tail\r\n"
                   : before;
      Fixture f;
      f.platform.files[kStorePath] = before;
      f.platform.clock_readings = c.Clocks(3000);
      int opens = 0;
      // The settings, the first pass, then the second pass open the store.
      f.platform.before_open = [&](const std::string& path) {
        if (path == kStorePath && ++opens == 3) f.platform.files[kStorePath] = after;
      };
      ASSERT_EQ(f.Run(), 0);
      EXPECT_EQ(f.platform.files["/w/sig1"], FreshSignature(before, f.platform.clock_readings[0]));
      // Expected from `after`: a second pass that trusted what the first learned would fail here
      // once the store was replaced.
      EXPECT_EQ(f.platform.files["/w/sig2"], FreshSignature(after, f.platform.clock_readings[1]));
    }
  }
}

TEST(RotatorRun, SecondPassReadsLessOfAnUnchangedStore) {
  // Entries far into a store larger than the read buffer; a Sigs that is too large makes
  // a fresh pass count every entry, then go to the one drawn.
  const TwoDraws cases[] = {{"an earlier entry", 20000, 19000, 18000},
                            {"a later entry", 20000, 15000, 19000},
                            {"Sigs too large", 99999, 19000, 18000}};
  for (const TwoDraws& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string store =
        NumberedStore(Lines({"Sigs=" + std::to_string(c.sigs)}), 20000, "entry");
    // Runs the same store and readings with and without a change of identity and returns the bytes
    // read by the whole run, so the difference between the two is due to what the second pass
    // could reuse.
    auto bytes_read = [&](bool replaced) {
      Fixture f;
      f.platform.files[kStorePath] = store;
      f.platform.clock_readings = c.Clocks(20000);
      int opens = 0;
      f.platform.before_open = [&](const std::string& path) {
        // The same bytes under another identity: a file that was replaced.
        if (replaced && path == kStorePath && ++opens == 3) {
          // Set just before the second pass opens the store; the contents stay, so only the
          // identity can make the pass start afresh.
          f.platform.identities[kStorePath] = FileIdentity{7, 7, store.size(), 7};
        }
      };
      EXPECT_EQ(f.Run(), 0);
      return f.platform.bytes_read;
    };
    // The saving has to exceed half the store, not just be there.
    EXPECT_LT(bytes_read(false) + store.size() / 2, bytes_read(true));
  }
}

TEST(RotatorRun, IoErrorTextFitsAMessageLine) {
  // Five digits stand for a long code. The bound covers the whole text, both parts and the \r
  // between them.
  EXPECT_LE(MessageText({RunFailure::Kind::kIoError, 99999}).size(), 81u);
}

}  // namespace
}  // namespace plumo

namespace plumo {
namespace {

// A tag stands on the ";" line that closes its entry: "work one" and the two-line "work two" carry
// #work, "home" carries #home. `files_keys` must end with a line end.
std::string TaggedStore(std::string_view files_keys) {
  return "[Files]\r\nMailClient=mail\r\n" + std::string(files_keys) +
         Lines({"[Header]", "head", ";", "[Body]", ";", "work one", "; #work", "home", "; #home",
                "work two", "two lines", "; #work"});
}

// With tags that no entry has, the required ones are dropped but the excluded ones still hold.
// When the exclusions leave nothing, the signature is the header alone.
TEST(RotatorRun, AFilterDrawsEachFileAmongTheEntriesThatPass) {
  struct Case {
    std::vector<std::string> required, excluded;
    // Counts the header too: with a limit of 2, "head" and "work one" fit, while "work two" with
    // its second line makes 3 and drops out.
    std::optional<int64_t> max_lines;
    std::set<std::string> signatures;
    std::string note;
  } cases[] = {
      {{"work"},
       {},
       {},
       {Lines({"head", "work one"}), Lines({"head", "work one"}),
        Lines({"head", "work two", "two lines"})},
       ""},
      {{}, {"work"}, {}, {Lines({"head", "home"})}, ""},
      {{"work"}, {}, 2, {Lines({"head", "work one"})}, ""},
      {{"missing"},
       {"home"},
       {},
       {Lines({"head", "work one"}), Lines({"head", "work two", "two lines"})},
       "no entry passes #missing; drawn without them\n"},
      {{},
       {"work", "home"},
       {},
       {Lines({"head"})},
       "no entry passes -#work -#home; the signature is the header alone\n"},
  };
  for (const Case& c : cases) {
    std::set<std::string> written;
    // Forty runs of two draws each give every entry that passes the chance to turn up.
    for (int h = 0; h < 40; ++h) {
      FakePlatform platform;
      platform.working_directory = "/w";
      platform.files[kStorePath] = TaggedStore("SigFile=/w/sig1\r\nSig2File=/w/sig2\r\n");
      platform.clock_readings = {{7, 0, 0, h}, {7, 0, 1, h * 3 % 100}};
      RunOptions options;
      options.filter = {c.required, c.excluded, c.max_lines};
      ASSERT_EQ(RunRotator(platform, options), 0);
      written.insert(platform.files["/w/sig1"]);
      written.insert(platform.files["/w/sig2"]);
      // The note appears once for a run, not once for each of its two passes.
      EXPECT_EQ(platform.standard_error, c.note);
      EXPECT_EQ(platform.started, std::vector<std::string>{"mail"});
    }
    // Equality works both ways: no entry outside the filter was drawn, and each one that passes
    // was reached.
    EXPECT_EQ(written, c.signatures) << FilterText({c.required, c.excluded, c.max_lines});
  }
}

// With --store, "sig" and Plumo.tmp are resolved against /s, while the absolute Sig2File stays as
// it is. Rev=1 is there to have Plumo.tmp written at all.
TEST(RotatorRun, WithStoreRelativeNamesStartInTheStoresFolder) {
  FakePlatform platform;
  platform.working_directory = "/elsewhere";
  platform.files["/s/Plumo.ini"] = TaggedStore("SigFile=sig\r\nSig2File=/s/sig2\r\nRev=1\r\n");
  RunOptions options;
  options.store = "/s/Plumo.ini";
  ASSERT_EQ(RunRotator(platform, options), 0) << platform.standard_error;
  EXPECT_TRUE(platform.files.count("/s/sig"));
  EXPECT_TRUE(platform.files.count("/s/sig2"));
  EXPECT_TRUE(platform.files.count("/s/Plumo.tmp"));
  // The bare names would be the keys if the names had been left as the store gives them.
  EXPECT_FALSE(platform.files.count("sig"));
  EXPECT_FALSE(platform.files.count("Plumo.tmp"));
}

TEST(RotatorRun, WithoutStoreRelativeNamesStayAsTheStoreGivesThem) {
  FakePlatform platform;
  platform.working_directory = "/w";
  platform.files[kStorePath] = TaggedStore("SigFile=sig\r\nSig2File=/w/sig2\r\nRev=1\r\n");
  ASSERT_EQ(RunRotator(platform), 0);
  // The key is the bare name, not "/w/sig": without --store nothing is put in front of it, and the
  // platform resolves it.
  EXPECT_TRUE(platform.files.count("sig"));
  EXPECT_TRUE(platform.files.count("Plumo.tmp"));
}

TEST(RotatorRun, AStoreThatIsNotThereIsLookedForWhereStoreSays) {
  FakePlatform platform;
  platform.working_directory = "/w";
  RunOptions options;
  options.store = "/s/Plumo.ini";
  EXPECT_EQ(RunRotator(platform, options), 1);
  // The hint names the folder given by --store and not the working directory /w, which differs on
  // purpose.
  EXPECT_NE(platform.standard_error.find("plumo looked for it in /s."), std::string::npos)
      << platform.standard_error;
}

// A store well above the size that gets an index, each entry its number.
std::string LargeStore() {
  std::string store = "[Files]\r\nMailClient=mail\r\nSigFile=/w/sig1\r\nSig2File=/w/sig2\r\n" +
                      Lines({"Sigs=40000", "[Header]", "head", ";", "[Body]", ";"});
  // Grows by size and not by count, so the store stays four times the threshold if that constant
  // changes.
  for (int i = 1; store.size() < 4 * kSmallestIndexedStore; ++i) {
    store += Lines({"entry " + std::to_string(i) + " of a store large enough", ";"});
  }
  return store;
}

TEST(RotatorRun, ARunThatFindsNoIndexThatHoldsMakesOneAndTheNextRunUsesIt) {
  Fixture f;
  f.platform.files[kStorePath] = LargeStore();
  // With the clock fixed, both runs draw the same entry, and their first files can be compared.
  f.platform.clock_readings = {{1, 2, 3, 4}};
  const std::string index_path = kStorePath + std::string(kEntryIndexSuffix);
  struct Start {
    const char* what;
    // What lies beside the store before the first run: nothing, a well-formed index made for
    // another identity, or bytes that are no index.
    std::optional<std::string> index;
  } starts[] = {{"none", std::nullopt},
                {"another state of the store", EncodeEntryIndex({{1, 2, 3, 4}, 5, {6}})},
                {"not an index", std::string("junk")}};
  for (const Start& start : starts) {
    // Removes the index the previous round made; otherwise the "none" start would hold only for
    // the first round.
    f.platform.files.erase(index_path);
    if (start.index) f.platform.files[index_path] = *start.index;
    ASSERT_EQ(f.Run(), 0) << start.what;
    const std::string first = f.platform.files["/w/sig1"];
    // Opened against the store's present identity, so a leftover index for another state would not
    // pass.
    ASSERT_TRUE(OpenEntryIndex(f.platform, kStorePath, *f.platform.IdentityOf(kStorePath)))
        << start.what;
    // Counting starts again, so that the limit below applies to the second run alone, its settings
    // and both passes included.
    f.platform.bytes_read = 0;
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.platform.files["/w/sig1"], first) << start.what;
    // A run without the index would have to read far into the store to reach its entries.
    EXPECT_LT(f.platform.bytes_read, f.platform.files[kStorePath].size() / 4) << start.what;
  }
}

TEST(RotatorRun, ASmallStoreGetsNoIndex) {
  Fixture f;
  ASSERT_EQ(f.Run(), 0);
  // The fixture's store is below kSmallestIndexedStore, the limit the run hands to the rebuild.
  EXPECT_EQ(f.platform.files.count(kStorePath + std::string(kEntryIndexSuffix)), 0u);
}

}  // namespace
}  // namespace plumo
