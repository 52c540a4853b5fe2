#ifndef PLUMO_CLIENTS_BOUNDED_READ_H_
#define PLUMO_CLIENTS_BOUNDED_READ_H_

#include <cstddef>
#include <string>

#include "platform/file_system.h"

namespace plumo {

// How a read of another program's file went: such a file may be missing, huge or no
// text at all, and none of that is this program's failure.
enum class ReadOutcome { kRead, kMissing, kTooLarge, kFailed };

// Reads the whole of the ordinary file `path` into *text, but never more than `most`
// bytes: a larger file is kTooLarge, and what was read is dropped. *code gets the
// failure's result code, when given.
ReadOutcome ReadBounded(FileSystem& files, const std::string& path, size_t most, std::string* text,
                        int* code = nullptr);

}  // namespace plumo

#endif  // PLUMO_CLIENTS_BOUNDED_READ_H_
