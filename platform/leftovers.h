#ifndef PLUMO_PLATFORM_LEFTOVERS_H_
#define PLUMO_PLATFORM_LEFTOVERS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace plumo {

// The leftovers of each of `paths` as `leftovers_of` finds them, each file once when
// paths name one target: FileSystem::LeftoversOfEach where no listing is shared.
std::vector<Leftover> LeftoversOfEachOnce(
    const std::vector<std::string>& paths,
    const std::function<std::vector<Leftover>(const std::string&)>& leftovers_of);

// Removes the new files that killed programs left for `path` (FileSystem::LeftoversOf)
// whose last write is at least `min_age` seconds old. Only a writer that no other can be
// writing beside, by its lock or by the age, may: a younger file may be another's work.
void RemoveLeftovers(FileSystem& files, const std::string& path, int64_t min_age);
// The same for each of `paths` (FileSystem::LeftoversOfEach).
void RemoveLeftovers(FileSystem& files, const std::vector<std::string>& paths, int64_t min_age);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_LEFTOVERS_H_
