#ifndef PLUMO_PAGE_HOME_EXPANSION_H_
#define PLUMO_PAGE_HOME_EXPANSION_H_

#include <string>

#include "platform/console.h"

namespace plumo {

// A path or program typed on the page, with a home folder's ~ expanded as a shell would:
// plumo reads a value as it stands.
struct ExpandedHome {
  std::string value;
  std::string warning;  // why a ~ it starts with was left as typed; empty when none was
};

// "~" and "~/..." from HOME, else USERPROFILE (left as typed when neither is set), and
// "~name/..." from that user's entry in the system. A name that is no user's, or a
// system without ~name, leaves the value as typed, with a warning.
ExpandedHome ExpandHome(Console& console, const std::string& value);

}  // namespace plumo

#endif  // PLUMO_PAGE_HOME_EXPANSION_H_
