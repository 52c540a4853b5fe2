#include "signature/saved_round.h"

#include "signature/random_draw.h"

namespace plumo {

// For now, a draw without a round.
size_t DrawInSavedRound(Platform& /*platform*/, const std::string& /*store_path*/,
                        const EntryCatalog& /*catalog*/, const std::vector<size_t>& passing,
                        const ClockReading& clock) {
  return passing[DrawBelow(clock, static_cast<uint32_t>(passing.size()))];
}

}  // namespace plumo
