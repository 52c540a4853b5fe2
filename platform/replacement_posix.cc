// Replacing files on Linux: links, owners, extended attributes, leftovers and the
// directory's sync.

#include "platform/replacement_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_posix.h"
#include "platform/result_codes.h"

namespace plumo {

namespace {

// /dev/stdout and /dev/fd/N lead through /proc/self/fd to what the process has open,
// which must be written through that open file, never replaced.
bool IsOnProcessFileSystem(const std::string& path) {
  struct statfs info;
  constexpr long kProcSuperMagic = 0x9fa0;
  return statfs(ParentOf(path).c_str(), &info) == 0 && info.f_type == kProcSuperMagic;
}

// The kernel's rule for links in shared directories (fs.protected_symlinks): a link in
// a sticky, world-writable directory (/tmp) is followed only for its owner or the
// directory's. A link planted there by another user must not lead a write elsewhere.
bool IsForeignLink(const std::string& link, const struct stat& link_info) {
  struct stat directory;
  if (stat(ParentOf(link).c_str(), &directory) != 0) return true;
  const bool shared = (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
  if (!shared) return false;
  const uid_t user = geteuid();
  return link_info.st_uid != user && link_info.st_uid != directory.st_uid;
}

// The path of a new file beside `target`, for mkstemp. The file name is cut so that it
// fits a directory entry (255 bytes) with the suffix.
std::string TempTemplateBeside(const std::string& target) {
  constexpr std::string_view kSuffix = ".plumo-XXXXXX";
  std::string name = FileNameOf(target);
  if (name.size() > 255 - kSuffix.size()) name.resize(255 - kSuffix.size());
  return DirectoryPrefixOf(target) + name + std::string(kSuffix);
}

bool IsWriteProtected(const std::string& path, const struct stat& info) {
  return (info.st_mode & 0222) == 0 || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// Copies the extended attributes of `from` to the open file `to`, as `cp
// --preserve=xattr` does: each one the system lets this process read and set.
void CopyExtendedAttributes(const std::string& from, int to) {
  ssize_t size = llistxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<size_t>(size));
  size = llistxattr(from.c_str(), names.data(), names.size());
  if (size <= 0) return;
  std::vector<char> value;
  for (const char* name = names.data(); name < names.data() + size; name += strlen(name) + 1) {
    ssize_t length = lgetxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<size_t>(length));
    length = lgetxattr(from.c_str(), name, value.data(), value.size());
    if (length >= 0) fsetxattr(to, name, value.data(), static_cast<size_t>(length), 0);
  }
}

// Gives the file at `temp_path` the access rights and owner of `target` where it is a
// regular file, or those of a new file.
void TakeOverAccess(const std::string& temp_path, const std::string& target) {
  int fd = open(temp_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info;
  if (lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    // Only root may give a file away; anyone may pass it to a group they are in. The
    // mode comes last, since a change of owner clears the set-id bits.
    if (fchown(fd, info.st_uid, info.st_gid) != 0) fchown(fd, static_cast<uid_t>(-1), info.st_gid);
    fchmod(fd, info.st_mode & 07777);
    // Extended attributes (POSIX ACLs among them) after the mode, which an ACL refines.
    CopyExtendedAttributes(target, fd);
  } else {
    fchmod(fd, NewFileMode());
  }
  close(fd);
}

// Swaps `temp_path` and an existing `target` in one step; false where the target does
// not exist or the file system cannot. On ext4 a rename over an existing file starts
// writing the new file out before it returns (its guard against empty files after a
// power cut), which costs a signature file several times the rest of the run; the
// exchange does not. Files written through (the store) are renamed.
bool Exchange(const std::string& temp_path, const std::string& target) {
  return renameat2(AT_FDCWD, temp_path.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
}

// Writes out the directory entry of `path`, so that a new name survives a power cut.
void SyncDirectoryOf(const std::string& path) {
  int directory = open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return;
  fsync(directory);
  close(directory);
}

// Copies the file at `from` over the content of `to`, for a target that cannot be
// replaced. Returns 0 or a result code.
int CopyInPlace(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return CodeForOpenError(errno, from, false);
  int out = open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (out < 0) {
    int code = CodeForOpenError(errno, to, true);
    close(in);
    return code;
  }
  PosixFile source(in, PosixFile::Ownership::kOwned);
  PosixFile target(out, PosixFile::Ownership::kOwned);
  std::vector<char> buffer(64 * 1024);
  int code = 0;
  for (;;) {
    std::ptrdiff_t got = source.Read(buffer.data(), buffer.size(), &code);
    if (got <= 0) break;
    code = target.Write(std::string_view(buffer.data(), static_cast<size_t>(got)));
    if (code != 0) break;
  }
  int close_code = target.Close();
  return code != 0 ? code : close_code;
}

}  // namespace

// Follows the symbolic links that `path` ends in. A link that leads nowhere gives the
// missing file it names; one too many links give the last one, which an open refuses.
FinalTarget FollowLinks(const std::string& path) {
  FinalTarget target{path};
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (lstat(target.path.c_str(), &info) != 0) break;
    if (!S_ISLNK(info.st_mode)) {
      target.info = info;
      break;
    }
    if (IsForeignLink(target.path, info)) target.through_foreign_link = true;
    // The size that lstat gives a link in /proc is not its length.
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t length = readlink(target.path.c_str(), buffer.data(), buffer.size());
    if (length < 0 || static_cast<size_t>(length) >= buffer.size()) break;
    if (IsOnProcessFileSystem(target.path)) target.through_process_files = true;
    std::string next(buffer.data(), static_cast<size_t>(length));
    target.path = next.starts_with('/') ? next : DirectoryPrefixOf(target.path) + next;
  }
  return target;
}

std::unique_ptr<File> CreateFileBeside(const std::string& path, Placement placement,
                                       Replacement* replacement, int* code) {
  FinalTarget target = placement == Placement::kBesideName ? FinalTarget{path} : FollowLinks(path);
  *replacement = Replacement{"", target.path, placement, {}};
  if (target.through_foreign_link) {
    *code = result_code::kPathNotFound;
    return nullptr;
  }
  // The lstat that found the end of the links, where one did, judges the target.
  struct stat info;
  const bool exists =
      target.info ? (info = *target.info, true) : lstat(target.path.c_str(), &info) == 0;
  const bool may_write_in_place = placement == Placement::kBesideTargetOrInPlace;
  if (may_write_in_place && (target.through_process_files || (exists && !S_ISREG(info.st_mode)))) {
    return CreatePosixFile(path, code);
  }
  if (exists &&
      (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && IsWriteProtected(target.path, info)))) {
    *code = result_code::kAccessDenied;
    return nullptr;
  }
  std::string temp_path = TempTemplateBeside(target.path);
  int fd = mkostemp(temp_path.data(), O_CLOEXEC);
  if (fd < 0) {
    if (may_write_in_place && (errno == EACCES || errno == EPERM)) {
      return CreatePosixFile(path, code);
    }
    *code = CodeForOpenError(errno, temp_path, true);
    return nullptr;
  }
  replacement->temp_path = temp_path;
  const bool synced = placement == Placement::kBesideTarget || placement == Placement::kNewTarget;
  auto ownership = synced ? PosixFile::Ownership::kOwnedSynced : PosixFile::Ownership::kOwned;
  return std::make_unique<PosixFile>(fd, ownership);
}

std::vector<Leftover> LeftoversBeside(const std::string& path) {
  return LeftoversBesideEach({path});
}

std::vector<Leftover> LeftoversBesideEach(const std::vector<std::string>& paths) {
  // The names CreateFileBeside gives new files beside each final target, by the
  // directory that holds them (as its names start, "" for the working directory).
  std::map<std::string, std::vector<std::string>> patterns_in;
  for (const std::string& path : paths) {
    const std::string pattern = TempTemplateBeside(FollowLinks(path).path);
    patterns_in[DirectoryPrefixOf(pattern)].push_back(FileNameOf(pattern));
  }
  std::vector<Leftover> found;
  const time_t now = time(nullptr);
  for (const auto& [folder, patterns] : patterns_in) {
    DIR* directory = opendir(ParentOf(folder + "x").c_str());  // the folder of a name in it
    if (!directory) continue;
    while (const dirent* entry = readdir(directory)) {
      const std::string_view name = entry->d_name;
      const auto matches = [&](const std::string& pattern) {
        return name.size() == pattern.size() &&
               name.starts_with(std::string_view(pattern).substr(0, pattern.size() - 6));
      };
      if (std::none_of(patterns.begin(), patterns.end(), matches)) continue;
      const std::string leftover = folder + std::string(name);
      struct stat info;
      if (lstat(leftover.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      found.push_back({leftover, static_cast<int64_t>(now - info.st_mtime)});
    }
    closedir(directory);
  }
  return found;
}

// Puts the new file of `replacement` in its place; the caller ends its registration.
int PutInPlace(const Replacement& replacement) {
  if (replacement.in_place()) return 0;
  const std::string& temp_path = replacement.temp_path;
  const std::string& target = replacement.target;
  const bool access_of_target = replacement.access_of.empty();
  TakeOverAccess(temp_path, access_of_target ? target : FollowLinks(replacement.access_of).path);
  if (replacement.placement == Placement::kNewTarget) {
    if (renameat2(AT_FDCWD, temp_path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      SyncDirectoryOf(target);
      return 0;
    }
    return errno == EEXIST ? result_code::kFileExists : CodeForOpenError(errno, target, true);
  }
  const bool written_through = replacement.placement == Placement::kBesideTarget;
  if (!written_through && Exchange(temp_path, target)) {
    unlink(temp_path.c_str());  // now the old file
    return 0;
  }
  if (rename(temp_path.c_str(), target.c_str()) != 0) {
    // A mount point (a file bound into a container, say) is written, not replaced.
    if (errno != EBUSY || replacement.placement != Placement::kBesideTargetOrInPlace) {
      return CodeForOpenError(errno, target, true);
    }
    if (int code = CopyInPlace(temp_path, target)) return code;
    unlink(temp_path.c_str());
    return 0;
  }
  if (written_through) SyncDirectoryOf(target);
  return 0;
}

}  // namespace plumo
