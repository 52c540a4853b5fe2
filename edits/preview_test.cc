/*
 * Checks previews by running them on a FakePlatform and comparing its standard output, the notes
 * given and the files left behind. Where a draw has more than one possible result, a test runs it
 * with sixty different clock seconds and compares the set of outputs, which catches both an entry
 * that never comes and one that should not. The other cases leave a single entry to draw, or none,
 * so their output is fixed. The last test works on PreviewFileSystem directly.
 */
#include "edits/preview.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/fake_platform.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

const std::string kPath = "/home/user/Plumo.ini";
// Three closed entries, the second of two lines. There is no [Files] section, so a test that needs
// Sigs or Rev puts one in front.
const std::string kBody = Lines({"[Header]", "-- ", "Ada", ";", "[Body]", ";", "one", ";", "two a",
                                 "two b", ";", "three", ";"});

TEST(Preview, EntryNIsWhatPlumoWritesAndNothingIsWritten) {
  // Rev moves the header below the entry but keeps the lines of each in their order.
  for (bool rev : {false, true}) {
    FakePlatform platform;
    platform.files[kPath] = Lines({"[Files]", "Sigs=3", rev ? "Rev=1" : "Rev=0"}) + kBody;
    // A copy of the whole map, so that a changed text is caught as well as an added file.
    const auto files_before = platform.files;
    ASSERT_EQ(PreviewSignature(platform, kPath, 2, {}), std::nullopt);
    EXPECT_EQ(platform.standard_output, rev ? Lines({"two a", "two b", "-- ", "Ada"})
                                            : Lines({"-- ", "Ada", "two a", "two b"}));
    EXPECT_EQ(platform.files, files_before) << "with Rev " << rev;
  }
}

TEST(Preview, WithoutNDrawsAsPlumoDrawsAmongTheEntriesSigsCounts) {
  std::set<std::string> seen;
  // The second is the only part of the clock that changes, and so the only source of a different
  // draw.
  for (int second = 0; second < 60; ++second) {
    FakePlatform platform;
    platform.files[kPath] = Lines({"[Files]", "Sigs=2"}) + kBody;
    ASSERT_EQ(PreviewSignature(platform, kPath, std::nullopt, {10, 0, second, 0}), std::nullopt);
    seen.insert(platform.standard_output);
  }
  // Sigs=2 keeps \"three\" out although the store holds it; comparing whole sets also requires
  // that both counted entries were drawn.
  EXPECT_EQ(seen, (std::set<std::string>{Lines({"-- ", "Ada", "one"}),
                                         Lines({"-- ", "Ada", "two a", "two b"})}));
}

TEST(Preview, ReportsWhatPlumoWouldReport) {
  FakePlatform platform;
  platform.files[kPath] = Lines({"[Header]", "h", ";"});
  auto failure = PreviewSignature(platform, kPath, std::nullopt, {});
  ASSERT_NE(failure, std::nullopt);
  EXPECT_NE(failure->text.find("has no [Body] section"), std::string::npos) << failure->text;
  platform.files[kPath] = kBody;
  // kBody ends after its third entry, so 4 is the first number with nothing behind it.
  failure = PreviewSignature(platform, kPath, 4, {});
  ASSERT_NE(failure, std::nullopt);
  EXPECT_NE(failure->text.find("has no entry 4"), std::string::npos) << failure->text;
  EXPECT_EQ(platform.files.size(), 1u);
}

// Each entry carries tags that tell which rule chose it.
const std::string kRulesStore = Lines({"[Rules]",
                                       "to:*@work.example = #work",
                                       "from:ada@home.example = #home",
                                       "; the kinds",
                                       "reply = #reply",
                                       "forward = none",
                                       "to:list@* = #list",
                                       "[Files]",
                                       "Sigs=6",
                                       "[Header]",
                                       "-- ",
                                       ";",
                                       "[Body]",
                                       ";",
                                       "w",
                                       "; #work",
                                       "h",
                                       "; #home",
                                       "r",
                                       "; #reply",
                                       "two",
                                       "lines",
                                       "; #list",
                                       "short",
                                       "; #list",
                                       "o",
                                       "; #offensive"});

struct MessagePreview {
  std::optional<EditFailure> failure;
  std::string notes;
  std::string output;
};

// Each call gets a platform of its own, so neither output nor files carry over from an earlier
// preview. `second` varies the seed of the draw; notes are joined in the order they arrive.
MessagePreview PreviewOn(const std::string& store, const MessageContext& message,
                         const EntryFilter& narrowing = {}, int second = 0) {
  FakePlatform platform;
  platform.files[kPath] = store;
  MessagePreview preview;
  preview.failure = PreviewForMessage(platform, kPath, message, narrowing, {10, 0, second, 0},
                                      [&](const std::string& note) { preview.notes += note; });
  preview.output = platform.standard_output;
  EXPECT_EQ(platform.files.size(), 1u) << "no file is written";
  return preview;
}

// The defaults make a new message without a sender, so a case names only what its rule looks at.
MessageContext To(std::vector<std::string> to, MessageKind kind = MessageKind::kNew,
                  std::string from = "") {
  return {std::move(to), std::move(from), kind};
}

TEST(PreviewForMessage, TheFirstRuleThatMatchesChoosesAndIsNamed) {
  // Two entries carry #list, one of two lines and one of one. A limit of one line leaves \"short\"
  // alone, which makes that case's output certain.
  EntryFilter max_one;
  max_one.max_lines = 1;
  const struct Case {
    const char* name;
    MessageContext message;
    EntryFilter narrowing;
    std::string notes;
    std::string output;
  } cases[] = {
      {"to, a named address",
       To({"Ada <ada@WORK.example>"}),
       {},
       "rule 1 (line 2): to:*@work.example = #work\n",
       Lines({"-- ", "w"})},
      {"to, any of To and Cc",
       To({"bob@x.example", "ada@work.example"}),
       {},
       "rule 1 (line 2): to:*@work.example = #work\n",
       Lines({"-- ", "w"})},
      {"from",
       To({}, MessageKind::kNew, "ada@home.example"),
       {},
       "rule 2 (line 3): from:ada@home.example = #home\n",
       Lines({"-- ", "h"})},
      {"reply",
       To({"bob@x.example"}, MessageKind::kReply),
       {},
       "rule 3 (line 5): reply = #reply\n",
       Lines({"-- ", "r"})},
      {"the first match wins",
       To({"ada@work.example"}, MessageKind::kReply),
       {},
       "rule 1 (line 2): to:*@work.example = #work\n",
       Lines({"-- ", "w"})},
      {"forward is none",
       To({}, MessageKind::kForward),
       {},
       "rule 4 (line 6): forward = none\nthe rule's action is none: no signature\n",
       ""},
      {"narrowed by the command line", To({"list@lists.example"}), max_one,
       "rule 5 (line 7): to:list@* = #list\n", Lines({"-- ", "short"})},
  };
  for (const Case& c : cases) {
    MessagePreview preview = PreviewOn(kRulesStore, c.message, c.narrowing);
    EXPECT_EQ(preview.failure, std::nullopt) << c.name;
    EXPECT_EQ(preview.notes, c.notes) << c.name;
    EXPECT_EQ(preview.output, c.output) << c.name;
  }
}

TEST(PreviewForMessage, NoRuleAndRelaxingDrawFromWhatIsLeftAndSaySo) {
  // Relaxing gives up the wanted tag and the line limit but keeps the exclusion, so the note names
  // the first two words and the entry tagged #offensive still may not be drawn.
  EntryFilter unknown_tag;
  AddFilterWord("#nothere", &unknown_tag);
  AddFilterWord("lines<=1", &unknown_tag);
  AddFilterWord("-#offensive", &unknown_tag);
  std::set<std::string> plain, relaxed;
  // Both previews of a round share one seed and differ in the narrowing alone.
  for (int second = 0; second < 60; ++second) {
    MessagePreview preview = PreviewOn(kRulesStore, To({"bob@x.example"}), {}, second);
    EXPECT_EQ(preview.notes, "no rule\n");
    plain.insert(preview.output);
    preview = PreviewOn(kRulesStore, To({"bob@x.example"}), unknown_tag, second);
    EXPECT_EQ(preview.notes, "no rule\nno entry passes #nothere lines<=1; drawn without them\n");
    relaxed.insert(preview.output);
  }
  EXPECT_EQ(plain.size(), 6u) << "every entry may be drawn";
  EXPECT_EQ(relaxed.size(), 5u) << "all but the excluded one";
  // A count of five could also come from losing another entry; this shows that the missing one is
  // \"o\".
  EXPECT_FALSE(relaxed.contains(Lines({"-- ", "o"})));

  // When the exclusion rules out every entry it is not relaxed: the header is written alone. The
  // second entry's tag is spelled #Offensive, so the case also needs tags to match without regard
  // to case.
  EntryFilter excluded;
  AddFilterWord("-#offensive", &excluded);
  const std::string all_offensive =
      Lines({"[Header]", "-- ", ";", "[Body]", ";", "o", "; #offensive", "p", "; #Offensive"});
  MessagePreview preview = PreviewOn(all_offensive, To({}), excluded);
  EXPECT_EQ(preview.notes, "no rule\nno entry passes -#offensive; the header alone\n");
  EXPECT_EQ(preview.output, Lines({"-- "}));
}

TEST(PreviewForMessage, ABrokenRuleLineIsAFailureThatNamesIt) {
  const std::string store =
      Lines({"[Rules]", "* = #a", "to:x", "[Header]", "-- ", ";", "[Body]", ";", "one", ";"});
  MessagePreview preview = PreviewOn(store, To({"x"}));
  ASSERT_NE(preview.failure, std::nullopt);
  EXPECT_EQ(preview.failure->text,
            message::RulesBroken(kPath, 3, "no = between a condition and an action"));
  EXPECT_EQ(preview.output, "");
  // A preview without a message reads no rules, as a plain run.
  FakePlatform platform;
  platform.files[kPath] = store;
  EXPECT_EQ(PreviewSignature(platform, kPath, std::nullopt, {}), std::nullopt);
  EXPECT_EQ(platform.standard_output, Lines({"-- ", "one"}));
}

TEST(PreviewFileSystem, KeepsWritesInMemoryAndReadsThemBack) {
  FakePlatform platform;
  platform.files["real"] = "on disk";
  PreviewFileSystem memory(platform);
  int code = 0;
  // The file returned is gone at the end of this statement; what it wrote must live on in the file
  // system object.
  memory.Create("Plumo.tmp", &code)->Write("kept");
  Replacement replacement;
  memory.CreateBeside("Plumo.tmp", Placement::kBesideName, &replacement, &code)->Write("new");
  // The target already holds \"kept\", so reading \"new\" below shows that Replace overwrites
  // instead of failing or appending.
  EXPECT_EQ(memory.Replace(replacement), 0);
  // Larger than either text, so that one Read can take it whole; the count it returns sets the
  // string's length.
  char buffer[16];
  auto tmp = memory.OpenForReading("Plumo.tmp", &code);
  EXPECT_EQ(std::string(buffer, tmp->Read(buffer, sizeof buffer, &code)), "new");
  auto real = memory.OpenForReading("real", &code);
  EXPECT_EQ(std::string(buffer, real->Read(buffer, sizeof buffer, &code)), "on disk");
  // Only \"real\" is left on the platform: neither Plumo.tmp nor its temporary reached it.
  EXPECT_EQ(platform.files.size(), 1u);
}

}  // namespace
}  // namespace plumo
