#ifndef PLUMO_STORE_PROFILE_READER_H_
#define PLUMO_STORE_PROFILE_READER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "store/profile_scanner.h"

namespace plumo {

// The longest value a profile read returns, in characters, as the Windows profile
// functions return it.
inline constexpr size_t kProfileValueLimit = 255;
// The longest file or program name read, in characters: more than any path Linux
// (4 095 bytes) or the Windows ANSI functions take, so that a name is used whole, and
// one cut here names no file at all.
inline constexpr size_t kProfileNameLimit = 4096;
static_assert(kProfileNameLimit <= kLongestProfileValue);

// A key to read, and the most characters of its value to keep.
struct ProfileKey {
  std::string_view name;
  size_t limit = kProfileValueLimit;
};

// The values of `keys` in the first section named `section`, as the Windows profile
// functions return them: names match without regard to case, the first key of a name
// wins, blanks around a value and one pair of quotes around it are removed, and the
// value is cut to its key's limit. A missing key, or a file that cannot be opened,
// gives nullopt. A read that fails gives what was read before it and nullopt for the
// rest, as the Windows functions do, and its code goes to *read_failure when given.
// Reads no further than the end of that section.
std::vector<std::optional<std::string>> ReadProfileKeys(File* file, std::string_view section,
                                                        const std::vector<ProfileKey>& keys,
                                                        int* read_failure = nullptr);

std::vector<std::optional<std::string>> ReadProfileKeys(FileSystem& files, const std::string& path,
                                                        std::string_view section,
                                                        const std::vector<ProfileKey>& keys,
                                                        int* read_failure = nullptr);

// The same, with every value cut to kProfileValueLimit characters.
std::vector<std::optional<std::string>> ReadProfileStrings(
    File* file, std::string_view section, const std::vector<std::string_view>& keys);

std::vector<std::optional<std::string>> ReadProfileStrings(
    FileSystem& files, const std::string& path, std::string_view section,
    const std::vector<std::string_view>& keys);

// True when a line that begins in the file's first `end` bytes names the section
// `section`, as the functions above find it. A read failure goes to *failure and
// gives false.
bool HasProfileSection(File* file, std::string_view section, uint64_t end, int* failure);

}  // namespace plumo

#endif  // PLUMO_STORE_PROFILE_READER_H_
