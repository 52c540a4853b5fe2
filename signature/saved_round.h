#ifndef PLUMO_SIGNATURE_SAVED_ROUND_H_
#define PLUMO_SIGNATURE_SAVED_ROUND_H_

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "signature/entry_catalog.h"

namespace plumo {

// The file beside a store that keeps its current round across runs.
inline std::string SeenFileOf(const std::string& store_path) { return store_path + ".seen"; }

// Draws one of `passing` (indexes into catalog.entries, not empty) so that, across
// runs, every entry that passes comes once before any comes again, and never the same
// twice in a row. The round is read from and saved to SeenFileOf(store_path); when it
// cannot be had, read or saved, the draw is still made, without a round. Returns the
// index drawn. The draw is seeded from `clock`.
size_t DrawInSavedRound(Platform& platform, const std::string& store_path,
                        const EntryCatalog& catalog, const std::vector<size_t>& passing,
                        const ClockReading& clock);

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_SAVED_ROUND_H_
