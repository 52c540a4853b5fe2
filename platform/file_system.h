#ifndef PLUMO_PLATFORM_FILE_SYSTEM_H_
#define PLUMO_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumo {

// Every failure below is a result code from platform/result_codes.h: a DOS number
// (2 file not found, 3 path not found, 4 too many open files, 5 access denied, or
// another system number on Windows), 31 for any other failure to open or create,
// 100 for any other failure to read, 101 for a full disk or any other failure to write,
// 103 for a file that is not open. 0 means success. A failed read is never reported as
// 103, nor a failed write: 103 is only the close of a file that never opened.

// Which file a path names, as the system tells one file from another, and what it held
// when it was looked at. Two paths name the same file (by a symbolic or a hard link, or
// by two spellings) when SameFile says so; a file is unchanged while its identity stays
// equal.
struct FileIdentity {
  uint64_t device = 0;  // the file system: st_dev, or the volume serial number
  uint64_t index = 0;   // the file on it: st_ino, or the file index
  uint64_t size = 0;
  int64_t modified = 0;  // last write, in the system's own ticks
  uint64_t names = 1;    // hard links: the names the file has in all

  bool operator==(const FileIdentity&) const = default;
};

inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.index == b.index;
}

// An open file. Its calls never throw and never end the program.
class File {
 public:
  virtual ~File() = default;
  // Reads up to `size` bytes. Returns how many were read, 0 at the end of the file, or
  // -1 with *code set (never 0) when the read failed.
  virtual std::ptrdiff_t Read(char* data, size_t size, int* code) = 0;
  // Writes all of `data`. Returns 0, or the code of the first failed write (nothing
  // after it is written).
  virtual int Write(std::string_view data) = 0;
  // Moves to `offset` bytes from the start. Returns 0 or a result code.
  virtual int Seek(uint64_t offset) = 0;
  // Writes out and closes the file. Returns 0 or a result code; a second call does
  // nothing and returns 0. A file from CreateBeside with Placement::kBesideTarget is on
  // disk once this returns 0.
  virtual int Close() = 0;
  // Which file is open and what it holds now, as IdentityOf tells it for a path; nullopt
  // where the system cannot tell (a file of no file system, such as standard output).
  virtual std::optional<FileIdentity> Identity() { return std::nullopt; }
};

// How CreateBeside finds the file that the new one replaces.
enum class Placement {
  // The final target of `path`, its symbolic links followed, so that a link stays a link;
  // whatever that is, Replace puts the new file in its place. For the store.
  kBesideTarget,
  // As kBesideTarget, but Replace never replaces a file: it fails with 80 when the target
  // exists by then. For a new store, which must not replace one made meanwhile.
  kNewTarget,
  // As kBesideTarget when the final target is a regular file or does not exist. Any other
  // target (a device, a FIFO, a terminal, a file of the process reached through /dev/fd or
  // /dev/stdout) is written in place, as Create does, and so is a target whose directory
  // takes no new files while the target itself may be written, or one that the system
  // will not replace because another program holds it open (Windows) or because it is a
  // mount point (POSIX). For signature files.
  kBesideTargetOrInPlace,
  // `path` itself: whatever has that name, a symbolic link included, is replaced and
  // never followed. For working files.
  kBesideName,
};

// A file being written to take the place of another, from CreateBeside.
struct Replacement {
  std::string temp_path;  // the new file; empty when the target is written in place
  std::string target;     // the file it replaces
  Placement placement = Placement::kBesideTarget;
  // Where not empty, the file whose permission bits, owner and attributes Replace gives
  // the new file in place of its target's: for a file that belongs to another one, which
  // may not exist yet.
  std::string access_of;

  bool in_place() const { return temp_path.empty(); }
};

// A new file of CreateBeside that no Replace or Remove ended: one a killed program left.
struct Leftover {
  std::string path;
  int64_t age = 0;  // seconds since its last write
};

// The file calls the programs make. store/ needs nothing else from the system.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The process's working directory, or nullopt when the system cannot tell it.
  virtual std::optional<std::string> WorkingDirectory() = 0;
  // '/' on POSIX, '\\' on Windows.
  virtual char PathSeparator() const = 0;
  // How this system's text files end their lines, for text a program here reads: "\n" on
  // POSIX, "\r\n" on Windows.
  virtual std::string_view LineEnd() const = 0;
  // Whether `path` names a file from the root, not from a working directory.
  virtual bool IsAbsolute(const std::string& path) const = 0;
  // True only for a normal file that exists: false for a directory, a device or FIFO,
  // a hidden or system file (Windows), and for anything that cannot be examined.
  // Symbolic links are followed.
  virtual bool IsOrdinaryFile(const std::string& path) = 0;
  // What `path` names, its symbolic links followed.
  enum class Kind {
    kNothing,  // no such file, or a link that leads to none
    kOrdinaryFile,
    kOther,  // a directory, device, FIFO or socket, a loop of links, or what cannot be examined
  };
  virtual Kind KindOf(const std::string& path) = 0;
  // The identity of the file `path` names, its symbolic links followed; nullopt when
  // there is none or it cannot be examined.
  virtual std::optional<FileIdentity> IdentityOf(const std::string& path) = 0;

  // Opens an existing file for reading from its start. Never waits for a writer: a
  // FIFO opens at once. Returns null and sets *code when it cannot: 2 when the file does
  // not exist in an existing directory, 3 when a directory on the way does not exist,
  // 5 for a directory or no permission.
  virtual std::unique_ptr<File> OpenForReading(const std::string& path, int* code) = 0;
  // Opens `path` for writing, creating it when it does not exist; an existing file is
  // emptied at once, before this returns. Returns null and sets *code when it cannot:
  // 3 when a directory on the way does not exist, 5 for a directory, a read-only file
  // or no permission.
  virtual std::unique_ptr<File> Create(const std::string& path, int* code) = 0;
  // The process's standard output. Never null: where none is attached, what is
  // written is discarded.
  virtual std::unique_ptr<File> StandardOutput() = 0;

  // Starts new content for `path`, which reaches it only through Replace: a new, empty
  // file, created exclusively (never through a symbolic link) under a name no other file
  // has, in the directory of the file it replaces, which `placement` decides. Its name is
  // that file's name followed by ".plumo-" and six characters, so that one left behind
  // by a killed program shows whose it is. Where `placement` writes in place, the file
  // returned is the target itself, and *replacement says so. Returns null and sets *code
  // as Create does, with 5 too for an
  // existing regular file that is write-protected (no write permission bit at all, or
  // the read-only attribute) or that this process may not write; nothing is then left
  // behind. A symbolic link is followed only where the kernel would follow it for this
  // process (Linux's fs.protected_symlinks): a link in a sticky, world-writable directory
  // that neither this user nor the directory's owner owns gives 3. Until Replace or
  // Remove, a terminating signal (SIGTERM, SIGHUP, SIGINT) that ends the program
  // removes the new file first (POSIX; the Windows programs have no console that could
  // send them one); while the program handles its own shutdown
  // (Platform::HandleShutdown), SIGINT and SIGTERM leave the file to it.
  virtual std::unique_ptr<File> CreateBeside(const std::string& path, Placement placement,
                                             Replacement* replacement, int* code) = 0;
  // Once the file from CreateBeside is closed, puts it in the place of its target in one
  // step: there is no moment at which the target is missing or partly written. The
  // target's (or replacement.access_of's) permission bits, its owner and group where the system
  // allows, and its extended attributes (POSIX ACLs among them) where they may be read and set,
  // pass to the new file (a new target gets those of any new file); where the system refuses the
  // step for a target that another program holds open (Windows) or that is a mount point
  // (POSIX) and `placement` allows, the content is copied into the target instead (and a failure of
  // that copy may leave the target partly written, as any write in place). Nothing to do for a
  // target written in place. Returns 0 or a result code; on failure the new file is still there,
  // for Remove, and the target is as it was.
  virtual int Replace(const Replacement& replacement) = 0;
  // The files that CreateBeside may have started for `path` and that are still there:
  // the ordinary files (never a link) in the directory of its final target named as
  // CreateBeside names them, that target's name, ".plumo-" and exactly six characters.
  // None where the directory cannot be read.
  virtual std::vector<Leftover> LeftoversOf(const std::string& path) = 0;
  // LeftoversOf of each of `paths`, a directory they share read once.
  virtual std::vector<Leftover> LeftoversOfEach(const std::vector<std::string>& paths) = 0;
  // Deletes `path`; a failure is ignored, since it leaves nothing in a worse state.
  virtual void Remove(const std::string& path) = 0;
  // Gives the file that `path` leads to (its links followed) the further name
  // `new_name` (a hard link), which must not exist: anything there, a link too, is left
  // as it is and gives 80. Returns 0 or a result code.
  virtual int AddName(const std::string& path, const std::string& new_name) = 0;
  // Creates the directory `path`, for its owner alone where the system has owners.
  // Returns 0, also when it exists already, or the code of the failure.
  virtual int MakeDirectory(const std::string& path) = 0;
  // Up to `most` names of what the directory `path` (its links followed) holds, without
  // "." and "..", in no particular order. Returns 0, or a result code: 2 or 3 when it does
  // not exist, 5 for no permission or what is no directory.
  virtual int ListDirectory(const std::string& path, size_t most,
                            std::vector<std::string>* names) = 0;
  // The absolute name of the file or directory `path` leads to, every symbolic link on
  // the way resolved; nullopt when it leads to none or cannot be examined.
  virtual std::optional<std::string> ResolvedPath(const std::string& path) = 0;
  // Whether the file `path` leads to (its links followed) belongs to the user this
  // program runs as: the effective user (POSIX), the process token's user (Windows).
  // False when there is none or its owner cannot be told.
  virtual bool OwnedByThisUser(const std::string& path) = 0;
};

// Whether `a` and `b` lead to one existing file, by any name or link.
inline bool NameOneFile(FileSystem& files, const std::string& a, const std::string& b) {
  std::optional<FileIdentity> first = files.IdentityOf(a);
  std::optional<FileIdentity> second = first ? files.IdentityOf(b) : std::nullopt;
  return second && SameFile(*first, *second);
}

// Removes the new file of a replacement that will not take place; nothing for one in place.
inline void Discard(FileSystem& files, const Replacement& replacement) {
  if (!replacement.in_place()) files.Remove(replacement.temp_path);
}

}  // namespace plumo

#endif  // PLUMO_PLATFORM_FILE_SYSTEM_H_
