#ifndef PLUMO_PLATFORM_FILE_OWNER_WIN32_H_
#define PLUMO_PLATFORM_FILE_OWNER_WIN32_H_

#include <optional>
#include <string>

namespace plumo {

// FileSystem::OwnedByThisUser: the owner in the file's security descriptor is the user of
// this process's token.
bool Win32OwnedByThisUser(const std::string& path);
// FileSystem::ResolvedPath: the final name the system gives the open file, without the
// "\\?\" that it puts before a name of a drive.
std::optional<std::string> Win32ResolvedPath(const std::string& path);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_FILE_OWNER_WIN32_H_
