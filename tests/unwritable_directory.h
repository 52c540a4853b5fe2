#ifndef PLUMO_TESTS_UNWRITABLE_DIRECTORY_H_
#define PLUMO_TESTS_UNWRITABLE_DIRECTORY_H_

#include <string>

namespace plumo {

// While it lives, no file can be created, removed or renamed in `directory`, not even
// by root (tests run as root in CI, where access rights alone would not stop it). Given
// a file instead, it cannot be written.
class UnwritableDirectory {
 public:
  explicit UnwritableDirectory(std::string directory);
  ~UnwritableDirectory();
  UnwritableDirectory(const UnwritableDirectory&) = delete;
  UnwritableDirectory& operator=(const UnwritableDirectory&) = delete;

  // False where this system or file system offers no such protection.
  bool active() const { return active_; }

 private:
  std::string directory_;
  bool active_ = false;
};

}  // namespace plumo

#endif  // PLUMO_TESTS_UNWRITABLE_DIRECTORY_H_
