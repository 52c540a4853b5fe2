/*
 * Tests the edits on a store by comparing the whole file, byte for byte, with text put together
 * from known parts. StoreCase holds those parts, Cases() lists the layouts, and the fixture's
 * Check methods run one kind of edit over the layouts that have a given line end. Each edit opens
 * the store anew through Opened, so an edit sees what the one before it wrote. The files live in a
 * FakePlatform, whose maps also arm read, write, create and replace failures and record which
 * files were made. The later tests use small handwritten stores for refusals, settings, the header
 * and init.
 */
#include "edits/entry_edit.h"

#include <gtest/gtest.h>

#include <functional>

#include "edits/store_rewrite.h"
#include "platform/fake_platform.h"
#include "signature/entry_index_rebuild.h"

namespace plumo {
namespace {

const std::string kPath = "/home/user/Plumo.ini";

// A store in parts, so that what an edit must leave alone can be put together again.
struct StoreCase {
  std::string name;
  // Also the line end that expected new lines must have, since an edit writes in the store's own.
  std::string e;                     // the store's line end
  std::vector<std::string> entries;  // each entry's lines and its closing separator, as bytes
  std::string tail;                  // what follows the last separator line
  // False when the last entry's bytes stop at its ";". An added entry must then be preceded by the
  // missing line end, or its first line would run on from that separator.
  bool last_separator_ends_line = true;

  // Everything before entry 1, with only the Sigs number open, so an expected store differs from
  // the old one here by its count alone. The "; keep" and the blank at the end of "-- " are there
  // to be lost by an edit that rewrites more than it should. "; the body" is the opening
  // separator: it closes no entry.
  std::string Head(int64_t sigs) const {
    return "[Files]" + e + "MailClient=mutt ; keep" + e + "Sigs=" + std::to_string(sigs) + e +
           "Rev=0" + e + "[Header]" + e + "-- " + e + ";" + e + e + "[Body]" + e + "; the body" + e;
  }
  // With `from` 1 this is all that stands behind the first entry, which is what a replacement of
  // entry 1 must keep.
  std::string Entries(size_t from = 0) const {
    std::string text;
    for (size_t i = from; i < entries.size(); ++i) text += entries[i];
    return text;
  }
  // Sigs starts equal to the number of entries, so an add is expected to write one more and a
  // remove one less.
  std::string Store() const {
    return Head(static_cast<int64_t>(entries.size())) + Entries() + tail;
  }
};

// The CR LF "plain" case must stay first and keep its two entries: tests below take it by index,
// count on entry 3 being absent, and work out offsets from its last three bytes.
std::vector<StoreCase> Cases() {
  std::vector<StoreCase> cases;
  for (std::string e : {"\r\n", "\n"}) {
    std::string kind = e == "\n" ? "LF, " : "CR LF, ";
    auto add = [&](std::string name, std::vector<std::string> entries, std::string tail = "",
                   bool ends = true) {
      cases.push_back({kind + name, e, std::move(entries), std::move(tail), ends});
    };
    add("plain", {"one" + e + ";" + e, "two a" + e + "two b" + e + ";" + e});
    // Both separators carry text that is not tags, so these are the entries that CheckTags expects
    // to be refused. The other layouts close each entry with a bare ";".
    add("comments after ;", {"one" + e + "; first, with words" + e, "two" + e + ";;" + e});
    add("an empty entry", {"one" + e + ";" + e, ";" + e, "three" + e + ";" + e});
    // Lines that no separator closes belong to no entry. Sigs does not count them, and an added
    // entry goes in before them.
    add("an unclosed tail", {"one" + e + ";" + e, "two" + e + ";" + e}, "never closed" + e);
    add("text after the last separator", {"one" + e + ";" + e}, "dangling");
    add("a last separator without line end", {"one" + e + ";" + e, "two" + e + ";"}, "", false);
    // In the CR LF round the entry mixes line ends, and its lone LF must come through unchanged.
    // In the LF round the same text is simply two lines.
    add("a bare LF inside a line", {"one\nstill one" + e + ";" + e}, "");
  }
  return cases;
}

class EntryEdit : public ::testing::Test {
 protected:
  // Each change on the store at kPath, opened as plumo-edit opens it.
  template <typename Change>
  std::optional<EditFailure> Opened(const Change& change) {
    OpenedStore store;
    if (auto failure = OpenStore(platform, kPath, &store)) return failure;
    return change(store);
  }
  std::optional<EditFailure> Add(const EntryLines& lines) {
    return Opened([&](OpenedStore& store) { return AddEntry(platform, store, lines); });
  }
  std::optional<EditFailure> Replace(int64_t number, const EntryLines& lines) {
    return Opened([&](OpenedStore& store) { return ReplaceEntry(platform, store, number, lines); });
  }
  std::optional<EditFailure> Remove(int64_t number) {
    return Opened([&](OpenedStore& store) { return RemoveEntry(platform, store, number); });
  }
  std::optional<EditFailure> Tags(int64_t number, const std::vector<std::string>& names,
                                  bool remove) {
    return Opened(
        [&](OpenedStore& store) { return EditEntryTags(platform, store, number, names, remove); });
  }
  std::optional<EditFailure> Header(const EntryLines& lines) {
    return Opened([&](OpenedStore& store) { return ReplaceHeader(platform, store, lines); });
  }

  // Counts files, so it holds only for a test that starts with the store alone in the map. Both a
  // half-written new store and an entry index left behind would make the count two.
  void ExpectOnlyTheStore() {
    EXPECT_EQ(platform.files.size(), 1u) << "a file was left beside the store";
  }
  // The Check methods skip the cases of another line end, so that each line end can be a test of
  // its own and a failure names it.
  void CheckAdd(const std::string& e);
  void CheckReplace(const std::string& e);
  void CheckRemove(const std::string& e);
  void CheckTags(const std::string& e);
  // Made anew for each test, as the fixture is. Within one test its records and armed failures add
  // up until they are cleared or assigned.
  FakePlatform platform;
};

void EntryEdit::CheckAdd(const std::string& e) {
  for (const StoreCase& c : Cases()) {
    if (c.e != e) continue;
    SCOPED_TRACE(c.name);
    platform.files = {{kPath, c.Store()}};
    ASSERT_EQ(Add({"new", "", "lines"}), std::nullopt);
    // The empty string in the middle must become an empty line, not vanish: for LF the new bytes
    // are "new\n\nlines\n;\n".
    const std::string inserted = "new" + c.e + c.e + "lines" + c.e + ";" + c.e;
    // The new entry stands between the last separator and the tail. In the plain case Sigs goes
    // from 2 to 3. Where the last separator had no line end, one comes before the new lines, and
    // the new separator gets its own.
    EXPECT_EQ(platform.files[kPath], c.Head(c.entries.size() + 1) + c.Entries() +
                                         (c.last_separator_ends_line ? "" : c.e) + inserted +
                                         c.tail);
    ExpectOnlyTheStore();
  }
}

void EntryEdit::CheckReplace(const std::string& e) {
  for (const StoreCase& c : Cases()) {
    if (c.e != e) continue;
    SCOPED_TRACE(c.name);
    platform.files = {{kPath, c.Store()}};
    ASSERT_EQ(Replace(1, {"replaced"}), std::nullopt);
    const std::string& first = c.entries[0];
    // Takes the first entry's closing line with its line end. The search starts just before the
    // final line end, so it finds the one in front of the separator: in "one\r\n;\r\n" (8 bytes)
    // it starts at 5, finds 3, and the separator begins at 5. This needs a first entry that has a
    // line of text and a separator that ends its line, as in each case here.
    const std::string separator =
        first.substr(first.rfind(c.e, first.size() - c.e.size() - 1) + c.e.size());
    // Only the entry's lines change: Sigs stays, and so does the closing line with its text, such
    // as "; first, with words".
    EXPECT_EQ(platform.files[kPath],
              c.Head(c.entries.size()) + "replaced" + c.e + separator + c.Entries(1) + c.tail);
    ExpectOnlyTheStore();
  }
}

void EntryEdit::CheckRemove(const std::string& e) {
  for (const StoreCase& c : Cases()) {
    if (c.e != e) continue;
    SCOPED_TRACE(c.name);
    // Each entry is removed from a fresh store, so the first, a middle, the last and an only entry
    // are all tried.
    for (size_t number = 1; number <= c.entries.size(); ++number) {
      platform.files = {{kPath, c.Store()}};
      ASSERT_EQ(Remove(static_cast<int64_t>(number)), std::nullopt);
      std::string rest = c.Head(c.entries.size() - 1);
      for (size_t i = 0; i < c.entries.size(); ++i) {
        if (i + 1 != number) rest += c.entries[i];
      }
      // The tail stays even when the entry before it goes: with one entry and "dangling", what is
      // left is the head with Sigs=0 and then "dangling".
      EXPECT_EQ(platform.files[kPath], rest + c.tail) << "entry " << number;
    }
  }
}

// Tagging an entry whose separator is a bare ";" changes that line alone, keeping its
// line end or its lack of one; a separator with other text is refused and left. Untagging
// gives the store back byte for byte.
void EntryEdit::CheckTags(const std::string& e) {
  // Counted so that the test cannot pass by taking just one of the two branches; the checks at the
  // end want enough entries in both.
  int tagged_entries = 0, refused_entries = 0;
  for (const StoreCase& c : Cases()) {
    if (c.e != e) continue;
    SCOPED_TRACE(c.name);
    for (size_t number = 1; number <= c.entries.size(); ++number) {
      SCOPED_TRACE(number);
      const std::string original = c.Store();
      platform.files = {{kPath, original}};
      const std::string& entry = c.entries[number - 1];
      // Only the last entry can lack the line end after its separator.
      const bool ends = number < c.entries.size() || c.last_separator_ends_line;
      const std::string end = ends ? c.e : "";
      // The closing line, without its line end, and where it starts in the entry.
      const std::string lines = entry.substr(0, entry.size() - end.size());
      const size_t last_end = lines.rfind(c.e);
      // An empty entry is nothing but its separator, so no line end is found and the separator
      // starts at 0. For "two a\r\ntwo b\r\n;\r\n" the last line end before the separator is at
      // 12, so the separator starts at 14.
      const size_t separator_at = last_end == std::string::npos ? 0 : last_end + c.e.size();
      const bool bare = lines.substr(separator_at) == ";";
      ++(bare ? tagged_entries : refused_entries);
      // One name is given without its '#' and one with it; both must be written with exactly one.
      std::optional<EditFailure> tagged = Tags(static_cast<int64_t>(number), {"work", "#x"}, false);
      if (!bare) {
        ASSERT_NE(tagged, std::nullopt);
        EXPECT_NE(tagged->text.find("whose text is not tags"), std::string::npos) << tagged->text;
        EXPECT_EQ(platform.files[kPath], original);
        ExpectOnlyTheStore();
        continue;
      }
      ASSERT_EQ(tagged, std::nullopt);
      std::string expected = c.Head(c.entries.size());
      for (size_t i = 0; i < c.entries.size(); ++i) {
        expected +=
            i + 1 == number ? entry.substr(0, separator_at) + "; #work #x" + end : c.entries[i];
      }
      EXPECT_EQ(platform.files[kPath], expected + c.tail);
      ExpectOnlyTheStore();
      // The names come back in another order and "x" in the other case, and still both tags must
      // go, leaving the bare ";".
      ASSERT_EQ(Tags(static_cast<int64_t>(number), {"X", "work"}, true), std::nullopt);
      EXPECT_EQ(platform.files[kPath], original);
    }
  }
  EXPECT_GT(tagged_entries, 5);
  EXPECT_GT(refused_entries, 1);
}

TEST_F(EntryEdit, TagsChangeOnlyTheClosingLineCrLf) { CheckTags("\r\n"); }
TEST_F(EntryEdit, TagsChangeOnlyTheClosingLineLf) { CheckTags("\n"); }

// Entry 1 already has both tags, one of them asked for in other letters, and does not have the tag
// to be removed. Entry 2's ";----" would be refused for adding, but a removal finds nothing to do
// and succeeds.
TEST_F(EntryEdit, TagsThereOrAbsentWriteNothing) {
  const std::string store = "[Body]\r\n;\r\na\r\n; #work #home\r\nb\r\n;----\r\n";
  platform.files = {{kPath, store}};
  EXPECT_EQ(Tags(1, {"WORK", "home"}, false), std::nullopt);
  EXPECT_EQ(Tags(1, {"short"}, true), std::nullopt);
  EXPECT_EQ(Tags(2, {"work"}, true), std::nullopt) << ";---- carries no tags to remove";
  EXPECT_EQ(platform.files[kPath], store);
  // Comparing the bytes would not show a rewrite with the same content; the record of created
  // files does.
  EXPECT_TRUE(platform.created_beside.empty()) << "nothing to change, nothing written";
}

TEST_F(EntryEdit, TagsAreRefusedAndTheStoreLeft) {
  // With its digit each name has 32 characters, so each tag adds 34 with its blank and '#'. To the
  // 7 of "; #work" two would give 75, which still fits in 81; three give 109.
  const std::string long_tag(31, 'a');
  const std::string store = "[Body]\n;\na\n; #work\nb\n; a note\n";
  struct Case {
    const char* name;
    int64_t number;
    std::vector<std::string> names;
    bool remove;
    // A part of the failure's text that must occur in it, not the whole text.
    std::string message;
  } cases[] = {
      {"not tags", 2, {"work"}, false, "closed by the line \"; a note\", whose text is not tags"},
      {"no tag name", 1, {"wo rk"}, false, "\"wo rk\" is no tag"},
      {"no tag name to remove", 1, {"#"}, true, "\"#\" is no tag"},
      {"past 81 characters",
       1,
       {long_tag + "1", long_tag + "2", long_tag + "3"},
       false,
       "entry 1 would have more than 81 characters"},
      {"no such entry", 3, {"work"}, false, "has no entry 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.files = {{kPath, store}};
    std::optional<EditFailure> failure = Tags(c.number, c.names, c.remove);
    ASSERT_NE(failure, std::nullopt);
    EXPECT_NE(failure->text.find(c.message), std::string::npos) << failure->text;
    EXPECT_EQ(platform.files[kPath], store);
    ExpectOnlyTheStore();
  }
}

TEST_F(EntryEdit, AnAppendClosesEachEntryWithTheLineGiven) {
  platform.files = {{kPath, "[Files]\nSigs=0\n[Body]\n;\n"}};
  // Calls AddEntry directly, because the fixture's Add passes no closing line.
  ASSERT_EQ(Opened([&](OpenedStore& store) {
              return AddEntry(platform, store, {"a"}, "; #work #short");
            }),
            std::nullopt);
  EXPECT_EQ(platform.files[kPath], "[Files]\nSigs=1\n[Body]\n;\na\n; #work #short\n");
}

TEST_F(EntryEdit, AddKeepsEveryOtherByteAndSetsSigsCrLf) { CheckAdd("\r\n"); }
TEST_F(EntryEdit, AddKeepsEveryOtherByteAndSetsSigsLf) { CheckAdd("\n"); }
TEST_F(EntryEdit, ReplaceKeepsEveryOtherByteCrLf) { CheckReplace("\r\n"); }
TEST_F(EntryEdit, ReplaceKeepsEveryOtherByteLf) { CheckReplace("\n"); }
TEST_F(EntryEdit, RemoveKeepsEveryOtherByteAndSetsSigsCrLf) { CheckRemove("\r\n"); }
TEST_F(EntryEdit, RemoveKeepsEveryOtherByteAndSetsSigsLf) { CheckRemove("\n"); }

// The store has entries 1 and 2, so 3 is the first number past the end and 0 lies before the
// first.
TEST_F(EntryEdit, EntriesOutsideTheStoreAreRefusedAndLeaveIt) {
  const std::string store = Cases()[0].Store();
  platform.files = {{kPath, store}};
  EXPECT_NE(Replace(3, {"x"}), std::nullopt);
  EXPECT_NE(Remove(0), std::nullopt);
  EXPECT_EQ(platform.files[kPath], store);
  ExpectOnlyTheStore();
}

// Text before any separator is in no entry. It first gets the line end it lacks, then an opening
// ";" that parts it from the new entry; without that separator the old text would become the
// entry's first line.
TEST_F(EntryEdit, BodyWithoutSeparatorsGetsItsFirstOne) {
  platform.files = {{kPath, "[Files]\r\nSigs=0\r\n[Body]\r\nbefore any separator"}};
  ASSERT_EQ(Add({"first"}), std::nullopt);
  EXPECT_EQ(platform.files[kPath],
            "[Files]\r\nSigs=1\r\n[Body]\r\nbefore any separator\r\n;\r\nfirst\r\n;\r\n");
}

// Only a [Files] section before the body is the store's settings: a store without one
// gets it first (after a byte-order mark, which stays the first bytes), never in the body.
TEST_F(EntryEdit, SigsGoesIntoTheSettingsBeforeTheBody) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // Each store holds one entry, so adding "b" must give Sigs=2. The Sigs=7 inside an entry is the
  // user's text and stays. A section written "[files]" counts as the settings, and gets its Sigs
  // behind the lines it has. New lines take the store's own line end, LF in the case with the
  // mark.
  const Case cases[] = {
      {"no [Files]", "[Body]\r\n;\r\na\r\n;\r\n",
       "[Files]\r\nSigs=2\r\n[Body]\r\n;\r\na\r\n;\r\nb\r\n;\r\n"},
      {"a byte-order mark", "\xEF\xBB\xBF[Body]\n;\na\n;\n",
       "\xEF\xBB\xBF[Files]\nSigs=2\n[Body]\n;\na\n;\nb\n;\n"},
      {"[Files] only in an entry", "[Body]\r\n;\r\n[Files]\r\nSigs=7\r\n;\r\n",
       "[Files]\r\nSigs=2\r\n[Body]\r\n;\r\n[Files]\r\nSigs=7\r\n;\r\nb\r\n;\r\n"},
      {"[Files] after another section", "[X]\r\n[files]\r\nRev=0\r\n[Body]\r\n;\r\na\r\n;\r\n",
       "[X]\r\n[files]\r\nRev=0\r\nSigs=2\r\n[Body]\r\n;\r\na\r\n;\r\nb\r\n;\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.files = {{kPath, c.before}};
    ASSERT_EQ(Add({"b"}), std::nullopt);
    EXPECT_EQ(platform.files[kPath], c.after);
    ExpectOnlyTheStore();
  }
}

// The Sigs of an edit is set while the store is written: one new file, put in place once.
TEST_F(EntryEdit, AnEditWritesTheStoreOnce) {
  platform.files = {{kPath, Cases()[0].Store()}};
  ASSERT_EQ(Add({"x"}), std::nullopt);
  ASSERT_EQ(Remove(1), std::nullopt);
  // One record for each of the two edits. An edit that wrote the entries and then Sigs in a second
  // pass would add a third.
  EXPECT_EQ(platform.created_beside, (std::vector<std::string>{kPath, kPath}));
  EXPECT_EQ(platform.replaced, (std::vector<std::string>{kPath, kPath}));
}

// The entries are counted in a first read of their source and written in a second: a
// source that gives another number the second time (a file changed meanwhile) would
// leave a wrong Sigs, so it changes nothing.
TEST_F(EntryEdit, AnAppendWhoseSourceChangesLeavesTheStore) {
  const std::string store = Cases()[0].Store();
  platform.files = {{kPath, store}};
  int calls = 0;
  auto source = [&](const EntrySink& sink) -> std::optional<EditFailure> {
    // Gives one entry on the first call and two on the second, as a file that grew between the
    // readings would.
    for (int i = 0; i <= calls; ++i) sink.lines({"entry " + std::to_string(i)});
    ++calls;
    return std::nullopt;
  };
  std::optional<EditFailure> failure =
      Opened([&](OpenedStore& opened) { return AppendEntries(platform, opened, source); });
  ASSERT_NE(failure, std::nullopt);
  EXPECT_EQ(failure->text, message::InputChanged());
  // Exactly the counting read and the writing read: the mismatch is reported, not tried again.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(platform.files[kPath], store);
  ExpectOnlyTheStore();
}

// A read that fails while the settings are looked for is a failure, never "no [Files]".
TEST_F(EntryEdit, AFailedReadOfTheSettingsLeavesTheStore) {
  const std::string store = Cases()[0].Store();
  // The read stops before the first byte, right after the 9 bytes of "[Files]\r\n", and just
  // before the last ";\r\n". So the failure falls before, within and long after the settings.
  for (size_t fail_after : {size_t{0}, size_t{9}, store.size() - 3}) {
    SCOPED_TRACE(fail_after);
    platform.files = {{kPath, store}};
    platform.read_failures_after[kPath] = fail_after;
    EXPECT_NE(Add({"x"}), std::nullopt);
    EXPECT_NE(Remove(1), std::nullopt);
    EXPECT_EQ(platform.files[kPath], store);
    ExpectOnlyTheStore();
  }
}

TEST_F(EntryEdit, FailuresLeaveTheOldStoreAndNothingBeside) {
  const std::string store = Cases()[0].Store();
  // Pointers to members let one loop arm a different map of the fake each round. All three are
  // cleared first, so that only one fault is in force and an earlier one cannot hide that the
  // present one is ignored.
  for (auto fault : {&FakePlatform::write_failures, &FakePlatform::replace_failures,
                     &FakePlatform::create_failures}) {
    platform.files = {{kPath, store}};
    platform.write_failures.clear();
    platform.replace_failures.clear();
    platform.create_failures.clear();
    (platform.*fault)[kPath] = 101;
    EXPECT_NE(Add({"x"}), std::nullopt);
    EXPECT_EQ(platform.files[kPath], store);
    ExpectOnlyTheStore();
  }
  platform.create_failures.clear();
  platform.replace_failures.clear();
  platform.write_failures.clear();
  // The read fails 3 bytes before the end, at the last separator, when most of the store has
  // already been read.
  platform.read_failures_after[kPath] = store.size() - 3;
  EXPECT_NE(Remove(1), std::nullopt);
  EXPECT_EQ(platform.files[kPath], store);
  ExpectOnlyTheStore();
  for (auto fault : {&FakePlatform::write_failures, &FakePlatform::replace_failures}) {
    platform.files = {{kPath, store}};
    // Without this the tagging would fail on the read above and never show what a failed write or
    // replace does.
    platform.read_failures_after.clear();
    platform.write_failures.clear();
    platform.replace_failures.clear();
    (platform.*fault)[kPath] = 101;
    EXPECT_NE(Tags(1, {"work"}, false), std::nullopt);
    EXPECT_EQ(platform.files[kPath], store);
    ExpectOnlyTheStore();
  }
}

// The lines up to the header's separator are replaced, while "; keep" itself stays, as does the
// blank that ends "-- ". A store without the section gets one before [Body], closed by ";" and an
// empty line; its settings get no Sigs, since no entry was added or removed.
TEST_F(EntryEdit, HeaderIsReplacedOrAddedBeforeTheBody) {
  platform.files = {{kPath, "[Files]\r\n[Header]\r\nold\r\n; keep\r\n[Body]\r\n;\r\n"}};
  ASSERT_EQ(Header({"-- ", "Ada"}), std::nullopt);
  EXPECT_EQ(platform.files[kPath],
            "[Files]\r\n[Header]\r\n-- \r\nAda\r\n; keep\r\n[Body]\r\n;\r\n");
  platform.files = {{kPath, "[Files]\r\n[Body]\r\n;\r\n"}};
  ASSERT_EQ(Header({"h"}), std::nullopt);
  EXPECT_EQ(platform.files[kPath], "[Files]\r\n[Header]\r\nh\r\n;\r\n\r\n[Body]\r\n;\r\n");
}

TEST_F(EntryEdit, InitWritesAnEmptyStoreAndNeverReplacesOne) {
  // The empty third value still gets its line, "Sig2File=". The body has just the opening
  // separator, which makes no entry, so Sigs is 0.
  ASSERT_EQ(InitStore(platform, kPath, {"mutt", "/home/user/.signature", "", LineEnds::kCrLf}),
            std::nullopt);
  EXPECT_EQ(platform.files[kPath],
            "[Files]\r\nMailClient=mutt\r\nSigFile=/home/user/.signature\r\nSig2File=\r\nSigs=0\r\n"
            "Rev=0\r\n\r\n[Header]\r\n;\r\n\r\n[Body]\r\n;\r\n");
  // Not a store at all, so the refusal must come from the file being there and not from what it
  // holds.
  platform.files[kPath] = "mine";
  auto failure = InitStore(platform, kPath, {});
  ASSERT_NE(failure, std::nullopt);
  EXPECT_NE(failure->text.find("Plumo.ini already exists"), std::string::npos) << failure->text;
  EXPECT_EQ(platform.files[kPath], "mine");
  ExpectOnlyTheStore();
  // A store that another program makes while init writes is not replaced either.
  platform.files.clear();
  // The path is free when init starts and taken only as the new file is about to be put there. A
  // look at the path beforehand is not enough: the last step must itself refuse to replace, and
  // the file written beside must go.
  platform.before_replace = [&](const Replacement&) { platform.files[kPath] = "mine"; };
  failure = InitStore(platform, kPath, {});
  ASSERT_NE(failure, std::nullopt);
  EXPECT_NE(failure->text.find("Plumo.ini already exists"), std::string::npos) << failure->text;
  EXPECT_EQ(platform.files[kPath], "mine");
  ExpectOnlyTheStore();
}

TEST_F(EntryEdit, EachChangeRemovesTheOldStoresEntryIndex) {
  const StoreCase c = Cases().front();
  using Change = std::function<std::optional<EditFailure>()>;
  // One of each kind of edit, since each must drop the index itself. They are run in turn, each on
  // the store and index set up afresh by the loop.
  const Change changes[] = {
      [this] { return Add({"new"}); },
      [this] { return Replace(1, {"replaced"}); },
      [this] { return Remove(1); },
      [this] { return Tags(1, {"work"}, false); },
      [this] {
        return Header({"-- ", "B."});
      },
  };
  for (const Change& change : changes) {
    platform.files = {{kPath, c.Store()}};
    ASSERT_TRUE(RebuildEntryIndex(platform, kPath, 0));
    ASSERT_EQ(change(), std::nullopt);
    // An index that outlived the change would be counted here as a second file.
    ExpectOnlyTheStore();
  }
}

}  // namespace
}  // namespace plumo
