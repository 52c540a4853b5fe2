#include "tests/unwritable_directory.h"

namespace plumo {

// Windows lets administrators past access rights, and Wine does not enforce them at
// all: there is no protection to offer here.
UnwritableDirectory::UnwritableDirectory(std::string directory)
    : directory_(std::move(directory)) {}

UnwritableDirectory::~UnwritableDirectory() = default;

}  // namespace plumo
