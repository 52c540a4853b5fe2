#ifndef PLUMO_SIGNATURE_RANDOM_DRAW_H_
#define PLUMO_SIGNATURE_RANDOM_DRAW_H_

#include <cstdint>

#include "platform/platform.h"

namespace plumo {

// The first draw of a generator seeded from `clock`: a whole number r with
// 0 <= r < bound (bound >= 1), uniform, and the same on every platform. Equal clock
// readings give equal draws.
uint32_t DrawBelow(const ClockReading& clock, uint32_t bound);

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_RANDOM_DRAW_H_
