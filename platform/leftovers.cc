/*
 * Collects the leftover files of one or several paths and deletes those old enough, going by the
 * age reported with each.
 */
#include "platform/leftovers.h"

#include <set>
#include <utility>

namespace plumo {

std::vector<Leftover> LeftoversOfEachOnce(
    const std::vector<std::string>& paths,
    const std::function<std::vector<Leftover>(const std::string&)>& leftovers_of) {
  std::vector<Leftover> found;
  std::set<std::string> seen;
  for (const std::string& path : paths) {
    for (Leftover& leftover : leftovers_of(path)) {
      // insert's second is false for a path already seen, so two links to one target yield its
      // leftovers once, in the order first found.
      if (seen.insert(leftover.path).second) found.push_back(std::move(leftover));
    }
  }
  return found;
}

void RemoveLeftovers(FileSystem& files, const std::string& path, int64_t min_age) {
  for (const Leftover& leftover : files.LeftoversOf(path)) {
    if (leftover.age >= min_age) files.Remove(leftover.path);
  }
}

void RemoveLeftovers(FileSystem& files, const std::vector<std::string>& paths, int64_t min_age) {
  for (const Leftover& leftover : files.LeftoversOfEach(paths)) {
    if (leftover.age >= min_age) files.Remove(leftover.path);
  }
}

}  // namespace plumo
