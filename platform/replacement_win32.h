#ifndef PLUMO_PLATFORM_REPLACEMENT_WIN32_H_
#define PLUMO_PLATFORM_REPLACEMENT_WIN32_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace plumo {

// Replacing files on Windows: the new file beside its target, put in its place with
// the target's attributes; and the new files a kill left.

bool IsDeviceName(const std::string& path);
std::string FinalTargetOf(const std::string& path);

// FileSystem::CreateBeside, Replace and LeftoversOf.
std::unique_ptr<File> CreateFileBeside(const std::string& path, Placement placement,
                                       Replacement* replacement, int* code);
int PutInPlace(const Replacement& replacement);
std::vector<Leftover> LeftoversBeside(const std::string& path);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_REPLACEMENT_WIN32_H_
