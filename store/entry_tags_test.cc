/*
 * Checks how a separator line is read as tags, warned about and edited, mostly by tables that pair
 * a line with what must come back. The tables fix the grammar and the 81-character reading limit
 * with lines on both sides of the bounds. The last test runs AddTags and RemoveTags over generated
 * lines, reads each changed line back with TagsOfLine and FaultOfTagLine, and compares it with a
 * small model made of Holds and Edited.
 */
#include "store/entry_tags.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace plumo {
namespace {

using Names = std::vector<std::string>;
// The longest name that IsTagName takes; k33 is one character too long.
const std::string k32(32, 'a');
const std::string k33(33, 'a');

// The three long lines place the cut at different points of a tag. After 76 blanks "#abc" ends on
// character 81, so the comma behind it is not seen. After 78 blanks only "#a" is left, and after
// 79 a bare '#', which is no tag and spoils the line.
TEST(EntryTags, ReadsTagsOnlyFromLinesMadeOfTags) {
  struct Case {
    std::string line;
    // No value means the line is not made of tags; an empty list means a separator that carries
    // none. The two never compare equal, so mixing them up fails the test.
    std::optional<Names> tags;
  } cases[] = {
      // The separators that stores and version 1 data files have always held.
      {";", Names{}},
      {";----", std::nullopt},
      {"; a note", std::nullopt},
      {";#####", std::nullopt},
      {";   \t ", Names{}},
      {"; #work #short", Names{"work", "short"}},
      {";#work", Names{"work"}},
      {";\t#a_b-C9 \t #x ", Names{"a_b-C9", "x"}},
      {"; #Work #work #WORK", Names{"Work"}},
      {"; #" + k32, Names{k32}},
      {"; #" + k33, std::nullopt},
      {"; #work, #home", std::nullopt},
      {"; #work #", std::nullopt},
      {"; #work#home", std::nullopt},
      {"; #work note", std::nullopt},
      {"; #caf\xC3\xA9", std::nullopt},
      {"; ##work", std::nullopt},
      {"#work", std::nullopt},
      {" ; #work", std::nullopt},
      {"", std::nullopt},
      // Only the first 81 characters are read: what follows them does not count.
      {";" + std::string(76, ' ') + "#ab" + "c, d", Names{"abc"}},
      {";" + std::string(78, ' ') + "#ab" + "cde", Names{"a"}},
      {";" + std::string(79, ' ') + "#abc", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TagsOfLine(c.line), c.tags) << '"' << c.line << '"';
}

// A name has 1 to 32 characters and does not include its '#'. SameTag ignores the case of letters
// only: '_' and '-' stay different.
TEST(EntryTags, NamesAreShortRunsOfTagCharactersComparedWithoutCase) {
  EXPECT_TRUE(IsTagName("a"));
  EXPECT_TRUE(IsTagName("Z_9-"));
  EXPECT_TRUE(IsTagName(k32));
  EXPECT_FALSE(IsTagName(""));
  EXPECT_FALSE(IsTagName(k33));
  EXPECT_FALSE(IsTagName("#a"));
  EXPECT_FALSE(IsTagName("a.b"));
  EXPECT_TRUE(SameTag("Work", "wORK"));
  EXPECT_FALSE(SameTag("work", "works"));
  EXPECT_FALSE(SameTag("a_", "a-"));
}

// A separator is malformed only if its text sets out like a tag and then breaks the grammar, so ";
// see issue #5" passes as a note. kCut means that something other than blanks lies past character
// 81. After 70 blanks, "#d" has its '#' on character 81 and its letter on 82.
TEST(EntryTags, WarnsOfSeparatorsThatLookLikeTagsButAreNot) {
  struct Case {
    std::string line;
    TagLineFault fault;
  } cases[] = {
      {";", TagLineFault::kNone},
      {";----", TagLineFault::kNone},
      {"; a note", TagLineFault::kNone},
      {";#####", TagLineFault::kNone},
      {"; see issue #5", TagLineFault::kNone},
      {"; #work #home", TagLineFault::kNone},
      {"not a separator #work,", TagLineFault::kNone},
      {"; #work, #home", TagLineFault::kMalformed},
      {"; #" + std::string(40, 'x'), TagLineFault::kMalformed},
      {"; #work # #home", TagLineFault::kMalformed},
      {";#work#home", TagLineFault::kMalformed},
      {"; #caf\xC3\xA9", TagLineFault::kMalformed},
      // Blanks past the 81 characters read change nothing; tags there are lost.
      {"; #work" + std::string(100, ' '), TagLineFault::kNone},
      {";" + std::string(79, ' ') + "#abc", TagLineFault::kCut},
      {";" + std::string(70, ' ') + "#a #b #c #d #e", TagLineFault::kCut},
      {"; #work" + std::string(80, ' ') + "note", TagLineFault::kCut},
  };
  for (const Case& c : cases) EXPECT_EQ(FaultOfTagLine(c.line), c.fault) << '"' << c.line << '"';
}

// New tags go behind the last tag, or behind the ';' when there is none, and so in front of
// trailing blanks. A given name may carry one '#'. A tag already there, in whatever case, is
// skipped without a refusal and keeps its first spelling.
TEST(EntryTags, AddingKeepsTheLineAndAppendsNewTagsInTheOrderGiven) {
  struct Case {
    std::string line;
    Names add;
    std::string result;
  } cases[] = {
      {";", {"work"}, "; #work"},
      {";", {"#work", "short"}, "; #work #short"},
      {"; #work", {"home"}, "; #work #home"},
      {";\t#work  ", {"home"}, ";\t#work #home  "},
      {";   ", {"a"}, "; #a   "},
      {"; #work", {"WORK", "#Work"}, "; #work"},
      {"; #a", {"b", "B", "#b", "c"}, "; #a #b #c"},
      {"; #a", {}, "; #a"},
  };
  for (const Case& c : cases) {
    TagEdit edit = AddTags(c.line, c.add);
    EXPECT_EQ(edit.refusal, TagRefusal::kNone) << c.line;
    EXPECT_EQ(edit.line, c.result) << c.line;
  }
}

// Every token that matches goes, not just the first: ";  #a\t#A  " loses both with the blanks
// before them and keeps the two trailing ones.
TEST(EntryTags, RemovingTakesEachTokenWithTheBlanksBeforeIt) {
  struct Case {
    std::string line;
    Names remove;
    std::string result;
  } cases[] = {
      {"; #a #b #c", {"b"}, "; #a #c"},
      {"; #a #b #c", {"#A"}, "; #b #c"},
      {"; #a #b #c", {"c"}, "; #a #b"},
      {"; #a #b #c", {"a", "b", "c"}, ";"},
      {";  #a\t#A  ", {"a"}, ";  "},
      {"; #a", {"x"}, "; #a"},
      {";", {"a"}, ";"},
      // A line that carries no tags lacks the tag already.
      {";----", {"a"}, ";----"},
      {"; a note #a", {"a"}, "; a note #a"},
  };
  for (const Case& c : cases) {
    TagEdit edit = RemoveTags(c.line, c.remove);
    EXPECT_EQ(edit.refusal, TagRefusal::kNone) << c.line;
    EXPECT_EQ(edit.line, c.result) << c.line;
  }
}

TEST(EntryTags, EditsRefuseOtherTextBadNamesAndLongLines) {
  // Adding " #b" takes this line past 81 characters, while adding "ABC" finds the tag there and
  // changes nothing.
  const std::string line80 = ";" + std::string(75, ' ') + "#abc";  // 80 characters
  struct Case {
    const char* name;
    // The edits run while the table is built; the loop below only compares their outcomes. A line
    // too long is refused even if the edit would not lengthen it: removing "#e" from 85 characters
    // still leaves 82.
    TagEdit edit;
    TagRefusal refusal;
    // The refused name exactly as it was given, with its '#'; empty for the other refusals.
    std::string bad_name;
  } cases[] = {
      {"dashes", AddTags(";----", {"a"}), TagRefusal::kNotTags, ""},
      {"a note", AddTags("; a note", {"a"}), TagRefusal::kNotTags, ""},
      {"hashes", AddTags(";#####", {"a"}), TagRefusal::kNotTags, ""},
      {"no separator", AddTags("text", {"a"}), TagRefusal::kNotTags, ""},
      {"comma", AddTags(";", {"a", "b,"}), TagRefusal::kBadName, "b,"},
      {"two marks", AddTags(";", {"##a"}), TagRefusal::kBadName, "##a"},
      {"empty", RemoveTags("; #a", {"#"}), TagRefusal::kBadName, "#"},
      {"too long", RemoveTags("; #a", {k33}), TagRefusal::kBadName, k33},
      {"82 characters", AddTags(line80, {"b"}), TagRefusal::kTooLong, ""},
      {"long already", AddTags("; #a" + std::string(100, ' '), {"a"}), TagRefusal::kTooLong, ""},
      {"removed, still long", RemoveTags(";" + std::string(70, ' ') + "#a #b #c #d #e", {"e"}),
       TagRefusal::kTooLong, ""},
      {"tags, then a note past 81", RemoveTags("; #work" + std::string(80, ' ') + "note", {"work"}),
       TagRefusal::kNotTags, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.edit.refusal, c.refusal) << c.name;
    EXPECT_EQ(c.edit.bad_name, c.bad_name) << c.name;
  }
  // A refused edit hands the line back as it was; one that fits 81 characters is made.
  EXPECT_EQ(AddTags(line80, {"b"}).line, line80);
  // 78 characters and " #c" make exactly 81, the longest result accepted.
  EXPECT_EQ(AddTags(";" + std::string(74, ' ') + "#ab", {"c"}).refusal, TagRefusal::kNone);
  EXPECT_EQ(AddTags(line80, {"ABC"}).refusal, TagRefusal::kNone);
  EXPECT_EQ(RemoveTags(";" + std::string(70, ' ') + "#a #b #c #d #e", {"d", "e"}).line,
            ";" + std::string(70, ' ') + "#a #b #c");
}

// Separator-like lines, mostly of tags, some past 81 characters, drawn the same way on
// every run.
std::string RandomLine(std::mt19937& random) {
  // The first six words are tags. Seven draws in eight pick among those alone, so that many lines
  // can be edited, and the rest pick from the whole list.
  static const std::string kWords[] = {
      "#a", "#A",  "#b",   "#c",           "#d", "#" + std::string(30, 'x'),
      "#",  "#a,", "note", "#caf\xC3\xA9", "##", "-"};
  std::string line = random() % 8 ? ";" : "";
  const size_t words = random() % 14;
  for (size_t i = 0; i < words; ++i) {
    // Mostly one blank, else a tab or two blanks. The first word may instead follow the ';'
    // directly, as in ";#a".
    line += random() % 5 ? " " : (random() % 2 ? "\t" : (i == 0 ? "" : "  "));
    line += kWords[random() % 8 ? random() % 6 : random() % std::size(kWords)];
  }
  if (random() % 4 == 0) line += std::string(random() % 8, ' ');
  return line;
}

bool Holds(const Names& names, const std::string& name) {
  for (const std::string& held : names) {
    if (SameTag(held, name)) return true;
  }
  return false;
}

// The tags `before` with `given` (without their '#') added or removed.
Names Edited(const Names& before, const Names& given, bool adding) {
  Names expected;
  for (const std::string& name : before) {
    // Removing drops each tag that a given name matches, in whatever case.
    if (adding || !Holds(given, name)) expected.push_back(name);
  }
  for (const std::string& name : given) {
    // Looks in the growing result, so a name given twice is added once: {a} with {b, A, B} becomes
    // {a, b}.
    if (adding && !Holds(expected, name)) expected.push_back(name);
  }
  return expected;
}

// What any edit does: a refused edit hands back the line unchanged; an accepted one
// reads back whole, with the given tags there or gone and, where the old line was read
// whole too, the other tags as they were, in order.
TEST(EntryTags, EditsOfAnyLineReadBackAsMade) {
  // The fixed seed and plain remainders give the same lines with every standard library, which the
  // library's distributions would not promise.
  std::mt19937 random(31);
  const Names choices[] = {{"a"}, {"#b", "A"}, {"c", "d"}, {"B"}};
  for (int run = 0; run < 20000; ++run) {
    const std::string line = RandomLine(random);
    const Names& names = choices[random() % std::size(choices)];
    Names given;
    for (const std::string& name : names) given.push_back(name[0] == '#' ? name.substr(1) : name);
    const std::optional<Names> before = TagsOfLine(line);
    // Both edits start from the same line, not from each other's result.
    for (bool adding : {true, false}) {
      TagEdit edit = adding ? AddTags(line, names) : RemoveTags(line, names);
      // An accepted edit may change nothing, as when a tag is removed from ";----". Such a line
      // need not read as tags, so the checks below are skipped.
      if (edit.refusal != TagRefusal::kNone || edit.line == line) {
        EXPECT_EQ(edit.line, line);
        continue;
      }
      std::optional<Names> after = TagsOfLine(edit.line);
      ASSERT_TRUE(after) << line << " -> " << edit.line;
      EXPECT_EQ(FaultOfTagLine(edit.line), TagLineFault::kNone) << edit.line;
      for (const std::string& name : given) EXPECT_EQ(Holds(*after, name), adding) << edit.line;
      // Of a longer line `before` holds only the tags within the first 81 characters. A removal
      // can shorten the line and bring later tags into view, which the model could not foresee.
      if (line.size() > 81) continue;
      ASSERT_TRUE(before) << line;
      EXPECT_EQ(*after, Edited(*before, given, adding)) << line << " -> " << edit.line;
    }
  }
}

}  // namespace
}  // namespace plumo
