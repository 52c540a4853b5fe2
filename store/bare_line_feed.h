#ifndef PLUMO_STORE_BARE_LINE_FEED_H_
#define PLUMO_STORE_BARE_LINE_FEED_H_

#include <string_view>

namespace plumo {

// Whether whole lines of a CR LF file, with their line ends, hold an LF that is no
// part of a line end: one not right after a CR. `lines` begins at a line start, so an
// LF first is bare. Looks at every byte without stopping, which the compiler turns
// into a vector scan: one call for many lines instead of a search in each.
bool HoldsBareLineFeed(std::string_view lines);

}  // namespace plumo

#endif  // PLUMO_STORE_BARE_LINE_FEED_H_
