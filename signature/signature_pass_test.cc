/*
 * Runs whole signature passes against an in-memory platform and compares the files left behind.
 * Most tests go through Pass, which stores a text as Plumo.ini, opens it and runs one pass;
 * Outcomes repeats that over many clock readings, so that a random draw can be checked as a set of
 * possible results. Failure tests compare all files before and after, since a failed pass must
 * leave the old ones standing. The index tests run each store twice with the same clock, with and
 * without an entry index, and expect the same signature both times.
 */
#include "signature/signature_pass.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/fake_platform.h"
#include "signature/entry_index_rebuild.h"
#include "signature/random_draw.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

// Four separator lines follow "[Body]", so three entries are closed: "one a" with "one b", "two"
// and "three". The line before the first separator belongs to no entry that can be drawn, and the
// ';' after "head 2" only ends the header block.
const std::string kStore =
    Lines({"[Files]", "Sigs=3", "[Header]", "head 1", "head 2", ";", "", "[Body]",
           "before first separator", ";", "one a", "one b", ";", "two", ";", "three", ";"});

// Runs one pass without memo or index. The platform is the caller's, so failures, links or old
// files can be set up beforehand and the files looked at afterwards; only Plumo.ini is overwritten
// here.
std::optional<PassFailure> Pass(FakePlatform& platform, const std::string& store,
                                PassSettings settings, ClockReading clock = {},
                                const std::string& target = "sig.txt") {
  platform.files["Plumo.ini"] = store;
  PendingResult result;
  int code = 0;
  // The reader and the pass share one PendingResult: a failed read only looks like the end of the
  // text to the code that copies lines, and it is through this result that the pass learns of the
  // failure.
  TextReader reader(platform.OpenForReading("Plumo.ini", &code), &result);
  return RunSignaturePass(platform, reader, target, settings, clock, result);
}

// Every signature the pass writes over a minute of clock readings.
std::set<std::string> Outcomes(const std::string& store, PassSettings settings) {
  std::set<std::string> outcomes;
  for (int s = 0; s < 60; ++s) {
    // 60 seconds times 15 values of the hundredths make 900 passes, enough for each entry of the
    // small stores here to turn up.
    for (int h = 0; h < 100; h += 7) {
      // A new platform for each pass, so that no output of an earlier draw can be taken for this
      // one's.
      FakePlatform platform;
      EXPECT_EQ(Pass(platform, store, settings, {1, 2, s, h}), std::nullopt);
      outcomes.insert(platform.files["sig.txt"]);
    }
  }
  return outcomes;
}

TEST(SignaturePass, WritesHeaderThenOneEntryAndEveryEntryIsReachable) {
  std::set<std::string> expected = {Lines({"head 1", "head 2", "one a", "one b"}),
                                    Lines({"head 1", "head 2", "two"}),
                                    Lines({"head 1", "head 2", "three"})};
  // Comparing sets checks both sides: a missing member is an entry the draw never reaches, an
  // extra one is text that should not have been written.
  EXPECT_EQ(Outcomes(kStore, {3, false}), expected);
}

TEST(SignaturePass, RevPutsTheEntryAboveTheHeaderAndKeepsTheTemporaryFile) {
  std::set<std::string> expected = {Lines({"one a", "one b", "head 1", "head 2"}),
                                    Lines({"two", "head 1", "head 2"}),
                                    Lines({"three", "head 1", "head 2"})};
  EXPECT_EQ(Outcomes(kStore, {3, true}), expected);
  FakePlatform platform;
  Pass(platform, kStore, {3, true});
  // Plumo.tmp is put in place like the signature file and stays after the pass. It holds the
  // header alone, without the entry.
  EXPECT_EQ(platform.files["Plumo.tmp"], Lines({"head 1", "head 2"}));
}

TEST(SignaturePass, SignatureLinesEndAsTheStoreLinesDo) {
  const std::string lf_store =
      LfLines({"[Files]", "Sigs=3", "[Header]", "head 1", "head 2", ";", "", "[Body]",
               "before first separator", ";", "one a", "one b", ";", "two", ";", "three", ";"});
  for (bool rev : {false, true}) {
    std::set<std::string> expected = {LfLines({"head 1", "head 2", "one a", "one b"}),
                                      LfLines({"head 1", "head 2", "two"}),
                                      LfLines({"head 1", "head 2", "three"})};
    // With Rev on, the header makes a detour through Plumo.tmp and is read back from there, so its
    // line ends could be lost on a path that the plain pass does not take.
    if (rev) {
      expected = {LfLines({"one a", "one b", "head 1", "head 2"}),
                  LfLines({"two", "head 1", "head 2"}), LfLines({"three", "head 1", "head 2"})};
    }
    EXPECT_EQ(Outcomes(lf_store, {3, rev}), expected) << "Rev " << rev;
  }
  FakePlatform platform;
  Pass(platform, lf_store, {3, true});
  EXPECT_EQ(platform.files["Plumo.tmp"], LfLines({"head 1", "head 2"}));
  // In a CR LF store a bare LF is part of its line, and is written as it stands.
  EXPECT_EQ(Outcomes(Lines({"[Header]", "h", ";", "[Body]", ";", "one\ntwo", ";"}), {1, false}),
            std::set<std::string>{Lines({"h", "one\ntwo"})});
  // Plumo.tmp then starts with such an LF, and is still read back as CR LF lines.
  EXPECT_EQ(Outcomes(Lines({"[Header]", "a\nb", ";", "[Body]", ";", "e", ";"}), {1, true}),
            std::set<std::string>{Lines({"e", "a\nb"})});
  // Nor is a header line that begins with a byte-order mark taken for one.
  EXPECT_EQ(Outcomes(Lines({"[Header]", "\xEF\xBB\xBFh", ";", "[Body]", ";", "e", ";"}), {1, true}),
            std::set<std::string>{Lines({"e", "\xEF\xBB\xBFh"})});
}

TEST(SignaturePass, SigsLimitsTheDraw) {
  // Sigs 0 skips the draw and takes entry 1. Sigs 1 draws below 1, which leaves only 0, and adding
  // 1 gives entry 1 again.
  for (int16_t sigs : {0, 1}) {
    EXPECT_EQ(Outcomes(kStore, {sigs, false}),
              std::set<std::string>{Lines({"head 1", "head 2", "one a", "one b"})});
  }
  // Both entries that Sigs 2 can lead to are closed, so Sigs is believed and "three" is never
  // written, although the body closes it too.
  EXPECT_EQ(Outcomes(kStore, {2, false}).size(), 2u);
}

TEST(SignaturePass, SigsOutOfRangeDrawsAmongTheClosedEntries) {
  std::set<std::string> all = Outcomes(kStore, {3, false});
  // A negative Sigs makes no first draw; the closed entries are counted at once. With 30000 most
  // first draws lead past the body, and a second draw is made among the three closed entries.
  EXPECT_EQ(Outcomes(kStore, {-1, false}), all);
  EXPECT_EQ(Outcomes(kStore, {30000, false}), all);
  // An entry that no separator closes is never chosen while closed ones exist.
  std::string unclosed = kStore + Lines({"four, not closed"});
  // The fourth separator line begins a fourth entry that nothing closes. When Sigs 4 draws it,
  // ReachEntry finds its start but EntryIsClosed says no, and the draw is repeated among the 4 - 1
  // = 3 closed ones.
  EXPECT_EQ(Outcomes(unclosed, {4, false}), all);
}

TEST(SignaturePass, SigsPastTheEntriesDrawsAsIfSigsWereMissing) {
  // Going after a Sigs that leads past the entries notes where entries begin, and the
  // count goes on from there; without Sigs the pass counts from the body's start.
  std::string store = Lines({"[Header]", "h", ";", "[Body]", ";"});
  for (int i = 1; i <= 3000; ++i) store += Lines({"entry " + std::to_string(i), ";"});
  int compared = 0;
  for (int s = 0; s < 60; ++s) {
    ClockReading clock{1, 2, s, 3};
    // Entry numbers are the draw plus 1, so draws 0 to 2999 lead to entries 1 to 3000, all closed.
    // Only the other draws reach the count that is compared here.
    if (DrawBelow(clock, 30000) < 3000) continue;  // Sigs leads to a closed entry
    FakePlatform past, missing;
    ASSERT_EQ(Pass(past, store, {30000, false}, clock), std::nullopt);
    ASSERT_EQ(Pass(missing, store, {-1, false}, clock), std::nullopt);
    // Both passes draw with the same clock among the entries they counted. A count that went wrong
    // when continued from a mark would change the bound of that draw, and so the entry.
    EXPECT_EQ(past.files["sig.txt"], missing.files["sig.txt"]);
    ++compared;
  }
  // Guards against a loop that skipped every clock reading and compared nothing.
  EXPECT_GT(compared, 0);
}

TEST(SignaturePass, BodyThatClosesNoEntryGivesEntryOneUpToTheEnd) {
  std::string store = Lines({"[Header]", "h", ";", "[Body]", ";", "only", "entry"});
  // One separator line closes no entry. Sigs 0 and 1 find entry 1 unclosed, 5 may lead past it,
  // and -1 goes straight to the count; all end at zero closed entries, where the pass goes back to
  // the start of entry 1 and copies up to the end.
  for (int16_t sigs : {-1, 0, 1, 5}) {
    FakePlatform platform;
    EXPECT_EQ(Pass(platform, store, {sigs, false}), std::nullopt);
    EXPECT_EQ(platform.files["sig.txt"], Lines({"h", "only", "entry"})) << sigs;
  }
  FakePlatform platform;
  // Without a separator line after "[Body]", the search for entry 1 runs to the end of the store.
  // Nothing is left to copy, so the signature is the header alone, and the pass still succeeds.
  Pass(platform, Lines({"[Header]", "h", ";", "[Body]", "no separator"}), {1, false});
  EXPECT_EQ(platform.files["sig.txt"], Lines({"h"}));
}

TEST(SignaturePass, StoreShapes) {
  struct Case {
    const char* name;
    std::string store;
    bool rev;
    // The whole signature file as it must be, line ends included. In the 0x1A case the text ends
    // after "e", so the later ';' is not seen, no entry is closed, and entry 1 is copied up to
    // that end.
    std::string signature;
  } cases[] = {
      {"no header", Lines({"[Body]", ";", "e", ";"}), false, Lines({"e"})},
      {"no header, rev", Lines({"[Body]", ";", "e", ";"}), true, Lines({"e"})},
      {"empty entry", Lines({"[Header]", "h", ";", "[Body]", ";", ";"}), false, Lines({"h"})},
      {"two headers", Lines({"[Header]", "a", ";", "[Header]", "b", ";", "[Body]", ";", "e", ";"}),
       false, Lines({"a", "b", "e"})},
      {"[Body] inside header block is a header line",
       Lines({"[Header]", "[Body]", ";", "[Body]", ";", "e", ";"}), false, Lines({"[Body]", "e"})},
      {"section line with more text", Lines({"[Header] x", "h", ";", "[Body]rest", ";", "e", ";"}),
       false, Lines({"h", "e"})},
      {"lower case section", Lines({"[header]", "h", ";", "[Body]", ";", "e", ";"}), false,
       Lines({"e"})},
      {"empty lines are content", Lines({"[Header]", "", ";", "[Body]", ";", "", "e", "", ";"}),
       false, Lines({"", "", "e", ""})},
      {"separator with text", Lines({"[Body]", ";x", "e", ";-- end", "f", ";"}), false,
       Lines({"e"})},
      {"LF only lines", "[Body]\r\n;\r\ne1\ne2\r\n;\r\n", false, "e1\ne2\r\n"},
      {"0x1A ends the store", Lines({"[Body]", ";", "e"}) + "\x1A" + Lines({"f", ";"}), false,
       Lines({"e"})},
      {"line of 81 characters", Lines({"[Body]", ";", std::string(81, 'x'), ";"}), false,
       Lines({std::string(81, 'x')})},
      {"line of 82 characters", Lines({"[Body]", ";", std::string(82, 'x'), ";"}), false,
       Lines({std::string(81, 'x')})},
      {"NUL and ANSI bytes", Lines({"[Body]", ";", std::string("a\0\xE9", 3), ";"}), false,
       Lines({std::string("a\0\xE9", 3)})},
      // A pass reads no rules and copies no separator, so neither changes what it writes.
      {"rules before the header, tags on the separators",
       Lines({"[Rules]", "* = none", "[Header]", "h", ";", "[Body]", ";", "e", "; #work #short",
              "f", "; #home"}),
       false, Lines({"h", "e"})},
      {"rules before the header, rev",
       Lines({"[Rules]", "* = none", "[Header]", "h", ";", "[Body]", ";", "e", "; #work"}), true,
       Lines({"e", "h"})},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    // Sigs is 1 throughout, so the result depends on the shape of the store and not on the clock.
    EXPECT_EQ(Pass(platform, c.store, {1, c.rev}), std::nullopt) << c.name;
    EXPECT_EQ(platform.files["sig.txt"], c.signature) << c.name;
  }
}

// Store, signature file and Plumo.tmp as they were before each failing pass.
const std::string kOldSignature = "the old signature\r\n";
// Both old texts differ from what a pass writes, so a file replaced by mistake shows up in the
// comparison.
const std::string kOldHeader = "the old header\r\n";

TEST(SignaturePass, NothingIsReplacedWhileAFailureIsPending) {
  struct Case {
    const char* name;
    std::string store;
    // A plain function pointer is enough, as the lambdas capture nothing: kStore is at namespace
    // scope. The read failure placed at "one b" is met whatever entry is drawn, because even entry
    // 1 must be read to its separator line before it counts as closed.
    void (*arrange)(FakePlatform&);
    PassFailure failure;
  } cases[] = {
      {"no [Body]",
       Lines({"[Header]", "h", ";", "[Bdy]", ";", "e", ";"}),
       [](FakePlatform&) {},
       {PassFailure::Kind::kNoBody}},
      {"read fails before [Body]",
       kStore,
       [](FakePlatform& p) { p.read_failures_after["Plumo.ini"] = 30; },
       {PassFailure::Kind::kIoError, 100}},
      {"read fails in the entry",
       kStore,
       [](FakePlatform& p) { p.read_failures_after["Plumo.ini"] = kStore.find("one b"); },
       {PassFailure::Kind::kIoError, 100}},
      {"signature file's disk full",
       kStore,
       [](FakePlatform& p) { p.write_failures["sig.txt"] = 101; },
       {PassFailure::Kind::kIoError, 101}},
      {"Plumo.tmp's disk full",
       kStore,
       [](FakePlatform& p) { p.write_failures["Plumo.tmp"] = 101; },
       {PassFailure::Kind::kIoError, 101}},
      {"signature file not creatable",
       kStore,
       [](FakePlatform& p) { p.create_failures["sig.txt"] = 3; },
       {PassFailure::Kind::kWriteFailure}},
      {"signature file not replaceable",
       kStore,
       [](FakePlatform& p) { p.replace_failures["sig.txt"] = 5; },
       {PassFailure::Kind::kIoError, 5}},
      {"Plumo.tmp not replaceable",
       kStore,
       [](FakePlatform& p) { p.replace_failures["Plumo.tmp"] = 5; },
       {PassFailure::Kind::kIoError, 5}},
  };
  for (const Case& c : cases) {
    for (bool rev : {false, true}) {
      // Plumo.tmp plays no part without Rev.
      if (!rev && std::string(c.name).starts_with("Plumo.tmp")) continue;
      SCOPED_TRACE(std::string(c.name) + (rev ? ", Rev" : ""));
      FakePlatform platform;
      platform.files["sig.txt"] = kOldSignature;
      platform.files["Plumo.tmp"] = kOldHeader;
      platform.files["Plumo.ini"] = c.store;
      c.arrange(platform);
      // Taken after the arrangement and just before the pass. Pass stores the same Plumo.ini
      // again, so that entry of the map does not change.
      auto before = platform.files;
      EXPECT_EQ(Pass(platform, c.store, {3, rev}), c.failure);
      // Plumo.tmp takes its place first; only the signature file's own replacement can
      // fail after it.
      bool temporary_replaced = platform.replaced == std::vector<std::string>{"Plumo.tmp"};
      // With Rev on there are two replacements, one after the other. If the second fails, the
      // first has already happened and is not undone; in every other case no replacement at all
      // may be recorded.
      EXPECT_EQ(temporary_replaced, rev && std::string(c.name) == "signature file not replaceable");
      if (temporary_replaced) before["Plumo.tmp"] = Lines({"head 1", "head 2"});
      // Comparing the whole map also finds a new file left beside the one it was to replace, not
      // only changed content.
      EXPECT_EQ(platform.files, before) << "a file changed, or a new one was left";
    }
  }
}

TEST(SignaturePass, OutputsTakeTheirPlaceAtTheEndPlumoTmpFirst) {
  for (bool rev : {false, true}) {
    FakePlatform platform;
    std::vector<std::string> seen_before_the_end;
    // The hook notes at each opening whether the signature file exists yet. The store is opened
    // first, and with Rev on the new Plumo.tmp is opened for reading back before either file takes
    // its place, so each note must say "none".
    platform.before_open = [&](const std::string&) {
      seen_before_the_end.push_back(platform.files.count("sig.txt") ? "sig" : "none");
    };
    EXPECT_EQ(Pass(platform, kStore, {1, rev}), std::nullopt);
    const std::vector<std::string> order = {"Plumo.tmp", "sig.txt"};
    // Without Rev the expected list is the same one less its first name, as Plumo.tmp is then not
    // written.
    EXPECT_EQ(platform.replaced,
              rev ? order : std::vector<std::string>(order.begin() + 1, order.end()));
    for (const std::string& seen : seen_before_the_end) EXPECT_EQ(seen, "none");
    // Only the store, the signature file and Plumo.tmp remain.
    EXPECT_EQ(platform.files.size(), rev ? 3u : 2u);
  }
}

TEST(SignaturePass, LinksAndDevices) {
  // A linked signature file keeps its link; a link named Plumo.tmp is replaced, never
  // followed; a device is written in place.
  FakePlatform platform;
  // The signature file is written with Placement::kBesideTargetOrInPlace, so the new content goes
  // to the file the link leads to. Plumo.tmp uses Placement::kBesideName, which puts a file of its
  // own where the link was.
  platform.links["sig.txt"] = "/real/sig.txt";
  platform.files["/real/sig.txt"] = kOldSignature;
  platform.links["Plumo.tmp"] = "/victim";
  platform.files["/victim"] = "not to be touched";
  EXPECT_EQ(Pass(platform, kStore, {1, true}), std::nullopt);
  EXPECT_EQ(platform.links.count("sig.txt"), 1u);
  EXPECT_EQ(platform.files["/real/sig.txt"], Lines({"one a", "one b", "head 1", "head 2"}));
  EXPECT_EQ(platform.links.count("Plumo.tmp"), 0u);
  EXPECT_EQ(platform.files["Plumo.tmp"], Lines({"head 1", "head 2"}));
  EXPECT_EQ(platform.files["/victim"], "not to be touched");

  FakePlatform device;
  device.devices.insert("sig.txt");
  EXPECT_EQ(Pass(device, kStore, {1, false}), std::nullopt);
  EXPECT_EQ(device.files["sig.txt"], Lines({"head 1", "head 2", "one a", "one b"}));
  EXPECT_TRUE(device.replaced.empty());
}

TEST(SignaturePass, FailedPassWritesNothingToStandardOutputOrADevice) {
  const std::string no_body = Lines({"[Header]", "h", ";"});
  FakePlatform platform;
  // The header line "h" is copied before the end of the text shows that "[Body]" is missing.
  // Standard output must still be empty then: what was written there cannot be taken back as a new
  // file can be removed.
  EXPECT_EQ(Pass(platform, no_body, {1, false}, {}, ""), PassFailure{PassFailure::Kind::kNoBody});
  EXPECT_EQ(platform.standard_output, "");
  FakePlatform device;
  device.devices.insert("sig.txt");
  device.files["sig.txt"] = "";
  EXPECT_EQ(Pass(device, no_body, {1, false}), PassFailure{PassFailure::Kind::kNoBody});
  EXPECT_EQ(device.files["sig.txt"], "");
}

TEST(SignaturePass, StoreWithoutBodyFails) {
  // In the second store "[Body]" stands inside a header block that no ';' ends, so it is a header
  // line and the scan reaches the end without a body. The last store is an empty file.
  const std::string stores[] = {Lines({"[Files]", "Sigs=1", "[Header]", "h", ";"}),
                                Lines({"[Header]", "h", "[Body]"}),  // header block never closed
                                LfLines({"[Files]", "[Header]", "h", ";"}), ""};
  for (const std::string& store : stores) {
    FakePlatform platform;
    EXPECT_EQ(Pass(platform, store, {1, false}), PassFailure{PassFailure::Kind::kNoBody}) << store;
    // The output is created before the store is read, so a failed pass has to remove it and not
    // leave an empty sig.txt.
    EXPECT_EQ(platform.files.count("sig.txt"), 0u) << store;
  }
}

TEST(SignaturePass, OutputThatCannotBeCreatedEndsThePass) {
  struct Case {
    std::string failing;
    bool rev;
    int code;
    // Code 3 on creating a file is reported as kWriteFailure without a number; code 5 is reported
    // as kIoError together with its number.
    PassFailure failure;
  } cases[] = {
      {"sig.txt", false, 3, {PassFailure::Kind::kWriteFailure}},
      {"sig.txt", false, 5, {PassFailure::Kind::kIoError, 5}},
      {"sig.txt", true, 3, {PassFailure::Kind::kWriteFailure}},
      {"Plumo.tmp", true, 5, {PassFailure::Kind::kIoError, 5}},
      {"sig.txt", false, 103, {}},  // 103 goes on
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.create_failures[c.failing] = c.code;
    std::optional<PassFailure> failure = Pass(platform, kStore, {3, c.rev});
    // For 103 the pass succeeds, so there is no failure to compare, and the default value in the
    // table is not used.
    if (c.code == 103) {
      EXPECT_EQ(failure, std::nullopt);
    } else {
      EXPECT_EQ(failure, c.failure) << c.failing << " " << c.code;
    }
  }
}

TEST(SignaturePass, ReplacesAnExistingTargetEntirely) {
  FakePlatform platform;
  // The old content is far longer than the new. Had the pass written over its beginning, the rest
  // of the 10000 bytes would still follow the signature.
  platform.files["sig.txt"] = std::string(10000, 'o');
  Pass(platform, kStore, {1, false});
  EXPECT_EQ(platform.files["sig.txt"], Lines({"head 1", "head 2", "one a", "one b"}));
}

TEST(SignaturePass, EmptyTargetGoesToStandardOutput) {
  for (bool rev : {false, true}) {
    FakePlatform platform;
    Pass(platform, kStore, {1, rev}, {}, "");
    EXPECT_EQ(platform.standard_output, rev ? Lines({"one a", "one b", "head 1", "head 2"})
                                            : Lines({"head 1", "head 2", "one a", "one b"}));
    EXPECT_EQ(platform.files.count(""), 0u);
    // Standard output takes the place of the signature file only. With Rev on the header still
    // waits in Plumo.tmp, which is put in its place as usual.
    EXPECT_EQ(platform.files.count("Plumo.tmp"), rev ? 1u : 0u);
  }
}

TEST(SignaturePass, AChosenEntryIsCopiedInPlaceOfADraw) {
  for (int64_t entry : {1, 2, 3}) {
    for (int h = 0; h < 100; h += 9) {
      FakePlatform platform;
      PassSettings settings{3, false};
      // An entry above 0 goes before Sigs, which is 3 here and would otherwise give a draw that
      // changes with the clock.
      settings.entry = entry;
      ASSERT_EQ(Pass(platform, kStore, settings, {1, 2, 3, h}), std::nullopt);
      // Entries count from 1, so the first element only fills place 0.
      const char* expected[] = {"", "one a\r\none b", "two", "three"};
      EXPECT_EQ(platform.files["sig.txt"], Lines({"head 1", "head 2"}) + expected[entry] + "\r\n");
    }
  }
}

// What a pass writes for `clock` with `index_file` beside the store (none when nullopt);
// *trusted tells whether the index still held after it.
std::string DrawnWithIndex(const std::string& store, const std::optional<std::string>& index_file,
                           PassSettings settings, ClockReading clock, bool* trusted = nullptr) {
  FakePlatform platform;
  platform.files["Plumo.ini"] = store;
  if (index_file) platform.files["Plumo.ini.idx"] = *index_file;
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("Plumo.ini", &code), &result);
  // The index is opened with the identity of the store as the reader has it, so that it belongs to
  // the very file the pass reads. Without an index file this is nullopt, and the pass gets a null
  // pointer.
  std::optional<EntryIndex> index = OpenEntryIndex(platform, "Plumo.ini", *reader.Identity());
  EXPECT_EQ(RunSignaturePass(platform, reader, "sig.txt", settings, clock, result, nullptr,
                             index ? &*index : nullptr),
            std::nullopt);
  // False as well when no index could be opened, so a true value means that one was used and every
  // place looked at held.
  if (trusted) *trusted = index && index->trusted();
  return platform.files["sig.txt"];
}

// The index a run makes for `store`, as its content.
EntryIndexContent IndexContentOf(const std::string& store) {
  FakePlatform platform;
  platform.files["Plumo.ini"] = store;
  // The index is built by the real code and read back, so that tests can change single places in a
  // correct content and encode it again. The identity is kept with it, because the result is used
  // in another platform that holds the same store.
  EXPECT_TRUE(RebuildEntryIndex(platform, "Plumo.ini", 0));
  const FileIdentity identity = *platform.IdentityOf("Plumo.ini");
  std::optional<EntryIndex> index = OpenEntryIndex(platform, "Plumo.ini", identity);
  EntryIndexContent content{identity, index->body(), {}};
  // SeparatorStart counts from 1 while the vector counts from 0: separators[1] is the second
  // separator line, the one that closes entry 1.
  for (int64_t n = 1; n <= index->separators(); ++n) {
    content.separators.push_back(*index->SeparatorStart(n));
  }
  return content;
}

struct IndexedStore {
  const char* what;
  std::string store;
  PassSettings settings;
};

std::vector<IndexedStore> IndexedStores() {
  // These cases cover each way to an entry. With Sigs 4 and an open last entry, the index has 4
  // places; entry 4 is not below 4, so it is unclosed without any loss of trust, and the second
  // draw is made among 4 - 1 = 3.
  return {
      {"CR LF, Sigs as closed", kStore, {3}},
      {"LF", WithLineFeeds(kStore), {3}},
      {"Sigs past the closed entries", kStore, {9}},
      {"no Sigs", kStore, {-1}},
      {"Sigs 0", kStore, {0}},
      {"an open last entry", kStore + Lines({"open"}), {4}},
      {"no separator line", Lines({"[Files]", "[Header]", "h", ";", "[Body]", "only"}), {2}},
      {"a bare LF before ';' in a CR LF store",
       Lines({"[Files]", "[Body]", ";", "one\n;not a separator", ";", "two", ";"}),
       {2}},
      {"Rev", kStore, {3, true}},
  };
}

// Every clock reading of a minute, a few hundredths apart.
template <typename Check>
void ForEachClock(Check check) {
  // 20 values of the seconds times 10 of the hundredths give 200 readings for each case.
  for (int s = 0; s < 60; s += 3) {
    for (int h = 0; h < 100; h += 11) check(ClockReading{1, 2, s, h});
  }
}

TEST(SignaturePassWithIndex, WritesWhatTheReadWritesAndKeepsTrustingTheIndex) {
  for (const IndexedStore& c : IndexedStores()) {
    const std::string index = EncodeEntryIndex(IndexContentOf(c.store));
    ForEachClock([&](ClockReading clock) {
      bool trusted = false;
      EXPECT_EQ(DrawnWithIndex(c.store, index, c.settings, clock, &trusted),
                DrawnWithIndex(c.store, std::nullopt, c.settings, clock))
          << c.what;
      // Equal output alone would prove little, since a distrusted index leads to the plain read
      // and the same text. This shows that the index itself was good to the end.
      EXPECT_TRUE(trusted) << c.what;
    });
  }
}

TEST(SignaturePassWithIndex, DamagedIndexIsDistrustedAndTheReadWritesTheSame) {
  using Damage = void (*)(EntryIndexContent&);
  // Each change touches one of the first places, the last place or the body's start. The stores
  // used below all have four separator lines, so the places with numbers 0 to 2 exist.
  struct Case {
    const char* what;
    Damage damage;
  } cases[] = {
      {"a place one byte late", [](EntryIndexContent& c) { c.separators[1] += 1; }},
      {"a place one byte early", [](EntryIndexContent& c) { c.separators[2] -= 1; }},
      {"a place past the end", [](EntryIndexContent& c) { c.separators[1] = UINT32_MAX; }},
      {"two places swapped",
       [](EntryIndexContent& c) { std::swap(c.separators[1], c.separators[2]); }},
      {"a place that is the next one's",
       [](EntryIndexContent& c) { c.separators[1] = c.separators[2]; }},
      {"the last place left out", [](EntryIndexContent& c) { c.separators.pop_back(); }},
      {"the first place left out",
       [](EntryIndexContent& c) { c.separators.erase(c.separators.begin()); }},
      {"a place before the body", [](EntryIndexContent& c) { c.separators[0] = 0; }},
      {"another body start", [](EntryIndexContent& c) { c.body += 1; }},
      {"no places at all", [](EntryIndexContent& c) { c.separators.clear(); }},
  };
  const std::string bare_lf = Lines(
      {"[Files]", "Sigs=3", "[Body]", ";", "one\n;not a separator", ";", "two", ";", "x", ";"});
  for (const std::string& store : {kStore, WithLineFeeds(kStore), bare_lf}) {
    for (const Case& c : cases) {
      EntryIndexContent content = IndexContentOf(store);
      c.damage(content);
      const std::string index = EncodeEntryIndex(content);
      // Sigs 3 goes through the index to the drawn entry at once, while -1 first takes the number
      // of closed entries from it, so a wrong number of places would spoil the draw itself.
      for (int32_t sigs : {3, -1}) {
        ForEachClock([&](ClockReading clock) {
          // Only the text is compared, not the trust. A pass checks the first and last places and
          // the two around its entry: with separators[1] damaged, drawing entry 3 uses the third
          // and fourth places, stays trusted and is still right.
          EXPECT_EQ(DrawnWithIndex(store, index, {sigs}, clock),
                    DrawnWithIndex(store, std::nullopt, {sigs}, clock))
              << c.what << ", Sigs " << sigs;
        });
      }
    }
  }
  // A place on the ';' after a bare LF, which begins no line in a CR LF store.
  EntryIndexContent content = IndexContentOf(bare_lf);
  // The text at this place begins with ';' and could pass for a separator line. What rules it out
  // is that, in a store with CR LF line ends, no line begins after a bare LF.
  content.separators[1] = bare_lf.find("\n;not") + 1;
  ForEachClock([&](ClockReading clock) {
    EXPECT_EQ(DrawnWithIndex(bare_lf, EncodeEntryIndex(content), {3}, clock),
              DrawnWithIndex(bare_lf, std::nullopt, {3}, clock));
  });
}

TEST(SignaturePassWithIndex, ReadsOnlyTheEntryItCopies) {
  std::string store = Lines({"[Files]", "Sigs=20000", "[Header]", "head", ";", "[Body]", ";"});
  for (int i = 0; i < 20000; ++i) store += Lines({"an entry of some ordinary length", ";"});
  const std::string index = EncodeEntryIndex(IndexContentOf(store));
  // The index was made in a platform of its own, so bytes_read here counts this run alone.
  FakePlatform platform;
  platform.files["Plumo.ini"] = store;
  platform.files["Plumo.ini.idx"] = index;
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("Plumo.ini", &code), &result);
  std::optional<EntryIndex> opened = OpenEntryIndex(platform, "Plumo.ini", *reader.Identity());
  ASSERT_TRUE(opened);
  ASSERT_EQ(RunSignaturePass(platform, reader, "sig.txt", {20000}, {23, 59, 59, 99}, result,
                             nullptr, &*opened),
            std::nullopt);
  EXPECT_TRUE(opened->trusted());
  // The store's first pages and the pages around the entry, and two places of the index.
  EXPECT_LT(platform.bytes_read, 4u * 68 * 1024);
  // Each entry takes 34 + 3 = 37 bytes, so 20000 of them make 740000, more than the 696320 asked
  // for here. Reading the whole store would therefore break the limit of 278528 bytes above.
  EXPECT_GT(store.size(), 10u * 68 * 1024);
}

}  // namespace
}  // namespace plumo
