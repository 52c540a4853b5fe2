#ifndef PLUMO_CONVERTER_CONVERSION_H_
#define PLUMO_CONVERTER_CONVERSION_H_

#include <cstdint>

#include "store/text_reader.h"
#include "store/text_writer.h"

namespace plumo {

inline constexpr std::string_view kDataFileName = "Plumo.dat";

struct Conversion {
  bool found_body = false;
  int64_t entries = 0;  // entries closed by a separator line
};

// Reads a version 1 data file and writes the version 2.0 store's lines: [Files] and
// [Header] in the order the data file holds them, [Body] last, with Sigs=0 for the
// caller to set. Stops at the end of the text when no [Body] line comes.
Conversion ConvertDataFile(TextReader& data, TextWriter& store);

}  // namespace plumo

#endif  // PLUMO_CONVERTER_CONVERSION_H_
