#ifndef PLUMO_STORE_SECTION_SCAN_H_
#define PLUMO_STORE_SECTION_SCAN_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "store/text_reader.h"

namespace plumo {

// What the section scan meets on its way to "[Body]". Each is optional; positions are
// byte offsets of the store, and the reader stands just behind the line when it is told.
struct SectionScanEvents {
  std::function<void(uint64_t start)> header_section;        // a "[Header]" line
  std::function<void(const std::string& line)> header_line;  // cut to 81 characters
  std::function<void(uint64_t start)> header_close;          // the separator ending a block
};

// Reads the store's lines before "[Body]" as plumo reads them: each line keeps its first
// 10 characters, every "[Header]" line opens a header block that runs to its separator
// line, and only the lines scanned so are tested for "[Body]". Returns where the
// "[Body]" line starts, the reader standing behind it; nullopt when the text ends first.
std::optional<uint64_t> ScanToBody(TextReader& store, const SectionScanEvents& events);

}  // namespace plumo

#endif  // PLUMO_STORE_SECTION_SCAN_H_
