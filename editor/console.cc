/*
 * Tells whether a name starts with a URL scheme, looking no further than its first colon.
 */
#include "editor/console.h"

#include <cctype>

namespace plumo {

bool LooksLikeUrl(std::string_view name) {
  size_t colon = name.find(':');
  // At least two characters, so C:\x, with its colon at 1, is no URL.
  if (colon == std::string_view::npos || colon < 2 ||
      !std::isalpha(static_cast<unsigned char>(name[0]))) {
    return false;
  }
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace plumo
