/*
 * Scans a store's lines for "[Body]", handing what header blocks hold to the caller's events; a
 * block's lines are consumed apart, so none of them can end the scan.
 */
#include "store/section_scan.h"

#include "store/line_rules.h"

namespace plumo {

namespace {

// The lines of a header block, up to its separator line, which is consumed too.
void ScanHeaderBlock(TextReader& store, const SectionScanEvents& events) {
  std::string line;
  while (!store.AtEnd()) {
    const uint64_t start = store.Tell();
    store.ReadLine(kSignatureLineLimit, &line);
    if (IsSeparator(line)) {
      if (events.header_close) events.header_close(start);
      return;
    }
    if (events.header_line) events.header_line(line);
  }
}

}  // namespace

std::optional<uint64_t> ScanToBody(TextReader& store, const SectionScanEvents& events) {
  std::string scanned;
  while (!store.AtEnd()) {
    const uint64_t start = store.Tell();
    store.ReadLine(kSectionScanLimit, &scanned);
    if (BeginsWith(scanned, kHeaderLine)) {
      if (events.header_section) events.header_section(start);
      ScanHeaderBlock(store, events);
    }
    // After a block, `scanned` still holds its "[Header]" line, as ScanHeaderBlock reads into a
    // string of its own, so this test fails and the scan goes on.
    if (BeginsWith(scanned, kBodyLine)) return start;
  }
  return std::nullopt;
}

}  // namespace plumo
