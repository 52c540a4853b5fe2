#include "store/entry_tags.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

using Names = std::vector<std::string>;
const std::string k32(32, 'a');
const std::string k33(33, 'a');

TEST(EntryTags, ReadsTagsOnlyFromLinesMadeOfTags) {
  struct Case {
    std::string line;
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
  const std::string line80 = ";" + std::string(75, ' ') + "#abc";  // 80 characters
  struct Case {
    const char* name;
    TagEdit edit;
    TagRefusal refusal;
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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.edit.refusal, c.refusal) << c.name;
    EXPECT_EQ(c.edit.bad_name, c.bad_name) << c.name;
  }
  // A refused edit hands the line back as it was; one that fits 81 characters is made.
  EXPECT_EQ(AddTags(line80, {"b"}).line, line80);
  EXPECT_EQ(AddTags(";" + std::string(74, ' ') + "#ab", {"c"}).refusal, TagRefusal::kNone);
  EXPECT_EQ(AddTags(line80, {"ABC"}).refusal, TagRefusal::kNone);
}

}  // namespace
}  // namespace plumo
