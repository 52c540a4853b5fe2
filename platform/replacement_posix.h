#ifndef PLUMO_PLATFORM_REPLACEMENT_POSIX_H_
#define PLUMO_PLATFORM_REPLACEMENT_POSIX_H_

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace plumo {

// Replacing files on Linux: the new file beside its target, with the target's links
// followed by the kernel's rules, put in its place with the target's owner and
// attributes; and the new files a kill left.

struct FinalTarget {
  std::string path;
  bool through_process_files = false;
  bool through_foreign_link = false;  // a link that the kernel would not follow for us
  // What lstat told of `path` where it found no link there.
  std::optional<struct stat> info = std::nullopt;
};

FinalTarget FollowLinks(const std::string& path);

// FileSystem::CreateBeside. A new file made beside is replacement->temp_path, for the
// caller to register until it is put in place or removed.
std::unique_ptr<File> CreateFileBeside(const std::string& path, Placement placement,
                                       Replacement* replacement, int* code);
int PutInPlace(const Replacement& replacement);
// FileSystem::LeftoversOf and LeftoversOfEach.
std::vector<Leftover> LeftoversBeside(const std::string& path);
std::vector<Leftover> LeftoversBesideEach(const std::vector<std::string>& paths);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_REPLACEMENT_POSIX_H_
