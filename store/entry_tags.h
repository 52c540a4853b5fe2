#ifndef PLUMO_STORE_ENTRY_TAGS_H_
#define PLUMO_STORE_ENTRY_TAGS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumo {

// An entry's tags live on the separator line that closes it: "; #work #short". After the
// ';' the line holds nothing but blanks and tokens, each '#' and a tag name; any other
// text means the line carries no tags, so the separators that stores have always held
// (";----", "; a note", ";#####") mean nothing. Tags compare without regard to case.
inline constexpr char kTagMark = '#';
inline constexpr size_t kLongestTagName = 32;

// 1 to 32 characters of A-Z a-z 0-9 _ -.
bool IsTagName(std::string_view name);
bool SameTag(std::string_view a, std::string_view b);

// The tag names of a separator line, without their '#', in their order and each once,
// as read from the line's first 81 characters; nullopt when the line is no separator or
// its text is not tags. A bare ";" carries an empty list.
std::optional<std::vector<std::string>> TagsOfLine(std::string_view line);

// What `check` warns of in a separator line, given whole.
enum class TagLineFault {
  kNone,
  kMalformed,  // made of '#' words, but not all of them tags: "; #work, #home"
  kCut,        // tags that go on past the 81 characters read
};
TagLineFault FaultOfTagLine(std::string_view line);

enum class TagRefusal {
  kNone,
  kNotTags,  // the separator's text is not tags, and is not overwritten
  kBadName,  // a tag given is no tag name
  kTooLong,  // the line would be, or is, longer than the 81 characters read
};
struct TagEdit {
  TagRefusal refusal = TagRefusal::kNone;
  std::string bad_name;  // for kBadName, as given
  std::string line;      // the new line; unchanged when nothing is to change
};

// `line` is a whole separator line, without its line end; `names` are given with or
// without their '#'. The line's other bytes stay as they are. Whatever the edit, a
// result longer than 81 characters is refused, even an unchanged one, since its tags
// would not read as written.
//
// New tags follow the existing ones in the order given; tags already there stay.
TagEdit AddTags(std::string_view line, const std::vector<std::string>& names);
// Removes each token of a tag named, with the blanks before it. A line that carries no
// tags is left alone, since the tags are absent already; but one whose first 81
// characters read as tags and whose rest is other text is refused as not tags.
TagEdit RemoveTags(std::string_view line, const std::vector<std::string>& names);

}  // namespace plumo

#endif  // PLUMO_STORE_ENTRY_TAGS_H_
