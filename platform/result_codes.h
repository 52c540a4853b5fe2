#ifndef PLUMO_PLATFORM_RESULT_CODES_H_
#define PLUMO_PLATFORM_RESULT_CODES_H_

namespace plumo {

// Failure codes of file operations. They are the DOS numbers, which Windows still uses,
// and the Pascal run time's own numbers, so that a code in a message means the same
// everywhere.
namespace result_code {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kGeneralFailure = 31;  // any other failure to open or create
inline constexpr int kLockViolation = 33;   // another program holds the lock
inline constexpr int kNotSupported = 50;    // the system offers no such report
inline constexpr int kFileExists = 80;
inline constexpr int kDiskRead = 100;   // any other failure to read
inline constexpr int kDiskWrite = 101;  // disk full, or any other failure to write
inline constexpr int kFileNotOpen = 103;
// A write into a pipe whose reader has gone (`plumo-edit list | head -1`).
inline constexpr int kBrokenPipe = 109;
inline constexpr int kNoAnswer = 121;  // the other program did not answer in time
// Not DOS numbers: the system's limits of file watches (inotify's).
inline constexpr int kNoMoreWatches = 1001;         // fs.inotify.max_user_watches
inline constexpr int kNoMoreWatchInstances = 1002;  // fs.inotify.max_user_instances
}  // namespace result_code

}  // namespace plumo

#endif  // PLUMO_PLATFORM_RESULT_CODES_H_
