/*
 * Folds a test of each neighbouring byte pair into one flag.
 */
#include "store/bare_line_feed.h"

#include <cstddef>

namespace plumo {

bool HoldsBareLineFeed(std::string_view lines) {
  if (lines.empty()) return false;
  unsigned char bare = lines[0] == '\n';
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto lf = static_cast<unsigned char>(lines[i] == '\n');
    const auto after_cr = static_cast<unsigned char>(lines[i - 1] == '\r');
    // ~after_cr sets the high bits too; lf, being 0 or 1, masks them off.
    bare |= lf & ~after_cr;
  }
  return bare != 0;
}

}  // namespace plumo
