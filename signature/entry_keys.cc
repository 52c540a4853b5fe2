#include "signature/entry_keys.h"

#include "signature/drawn_entries.h"
#include "signature/entry_reserve.h"
#include "store/line_rules.h"
#include "store/line_walk.h"
#include "store/section_scan.h"

namespace plumo {

std::optional<std::vector<uint64_t>> DrawableEntryKeys(TextReader& store, int32_t sigs) {
  if (!ScanToBody(store, {})) {
    store.Close();
    return std::nullopt;
  }
  EntryReserve reserve(store);
  std::vector<uint64_t> closed;  // the keys of entries a separator line ends
  std::optional<EntryKey> open;  // the entry being read; none before the first separator
  WalkLines(store, kSignatureLineLimit, [&](std::string_view line, uint64_t next) {
    if (IsSeparator(line)) {
      if (open) {
        closed.push_back(open->value());
        if (const size_t room = reserve.Expected(next, closed.size())) closed.reserve(room);
      }
      open.emplace();
      return;
    }
    if (open) open->AddLine(line);
  });
  store.Close();
  if (closed.empty())
    return std::vector<uint64_t>{open ? open->value() : 0};  // entry 1, to the end
  closed.resize(static_cast<size_t>(DrawnEntries(sigs, static_cast<int64_t>(closed.size()))));
  return closed;
}

}  // namespace plumo
