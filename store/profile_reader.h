#ifndef PLUMO_STORE_PROFILE_READER_H_
#define PLUMO_STORE_PROFILE_READER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace plumo {

// The longest value a profile read returns, in characters.
inline constexpr size_t kProfileValueLimit = 255;

// The values of `keys` in the first section named `section`, as the Windows profile
// functions return them: names match without regard to case, the first key of a name
// wins, blanks around a value and one pair of quotes around it are removed, and the
// value is cut to kProfileValueLimit characters. A missing key, or a file that cannot
// be read, gives nullopt. Reads no further than the end of that section.
std::vector<std::optional<std::string>> ReadProfileStrings(
    File* file, std::string_view section, const std::vector<std::string_view>& keys);

std::vector<std::optional<std::string>> ReadProfileStrings(
    FileSystem& files, const std::string& path, std::string_view section,
    const std::vector<std::string_view>& keys);

// True when the file holds a section named `section`, found as the functions above
// find it.
bool HasProfileSection(File* file, std::string_view section);

}  // namespace plumo

#endif  // PLUMO_STORE_PROFILE_READER_H_
