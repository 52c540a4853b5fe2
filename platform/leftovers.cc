#include "platform/leftovers.h"

namespace plumo {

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
