#ifndef PLUMO_PAGE_FIRST_STORE_H_
#define PLUMO_PAGE_FIRST_STORE_H_

#include <string>

#include "platform/platform.h"

namespace plumo {

// A first start of Plumo Editor for a user the installer did not see: when neither the
// working directory nor the user's own store folder holds a store, the folder gets a
// copy of `example`, the store the installer gives the user who installs. A store that
// exists, or one made meanwhile, is never replaced. Returns 0 when there was a store or
// the copy was made, or the result code of the failure (2 when `example` is missing),
// after which no store is left behind.
int CopyExampleForFirstStart(Platform& platform, const std::string& example);

}  // namespace plumo

#endif  // PLUMO_PAGE_FIRST_STORE_H_
