#include "signature/random_draw.h"

namespace plumo {

namespace {

// SplitMix64: small, fast, and well mixed even for neighbouring seeds.
class SplitMix64 {
 public:
  explicit SplitMix64(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  uint64_t state_;
};

uint64_t SeedFrom(const ClockReading& clock) {
  return ((static_cast<uint64_t>(clock.hours) * 60 + static_cast<uint64_t>(clock.minutes)) * 60 +
          static_cast<uint64_t>(clock.seconds)) *
             100 +
         static_cast<uint64_t>(clock.hundredths);
}

}  // namespace

uint32_t DrawBelow(const ClockReading& clock, uint32_t bound) {
  if (bound <= 1) return 0;
  SplitMix64 generator(SeedFrom(clock));
  // Values at or above the largest multiple of `bound` would favour small results.
  const uint64_t range = uint64_t{1} << 32;
  const uint64_t accepted = range - range % bound;
  for (;;) {
    uint64_t value = generator.Next() >> 32;
    if (value < accepted) return static_cast<uint32_t>(value % bound);
  }
}

}  // namespace plumo
