#ifndef PLUMO_PLATFORM_MONOTONIC_CLOCK_POSIX_H_
#define PLUMO_PLATFORM_MONOTONIC_CLOCK_POSIX_H_

#include <time.h>

#include <cstdint>

namespace plumo {

// Milliseconds on a clock that no change of the date moves: for waits and durations.
inline int64_t MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

}  // namespace plumo

#endif  // PLUMO_PLATFORM_MONOTONIC_CLOCK_POSIX_H_
