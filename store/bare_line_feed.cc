#include "store/bare_line_feed.h"

#include <cstddef>

namespace plumo {

bool HoldsBareLineFeed(std::string_view lines) {
  if (lines.empty()) return false;
  unsigned char bare = lines[0] == '\n';
  for (size_t i = 1; i < lines.size(); ++i) {
    bare |= static_cast<unsigned char>((lines[i] == '\n') & (lines[i - 1] != '\r'));
  }
  return bare != 0;
}

}  // namespace plumo
