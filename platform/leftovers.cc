#include "platform/leftovers.h"

namespace plumo {

void RemoveLeftovers(FileSystem& files, const std::string& path, int64_t min_age) {
  for (const Leftover& leftover : files.LeftoversOf(path)) {
    if (leftover.age >= min_age) files.Remove(leftover.path);
  }
}

}  // namespace plumo
