/*
 * Gives a test a directory of its own and short ways to write, read and look for files in it by
 * name. Content passes unchanged in both directions, since files are opened in binary mode and CR
 * LF stays as written.
 */
#ifndef PLUMO_TESTS_SCRATCH_DIRECTORY_H_
#define PLUMO_TESTS_SCRATCH_DIRECTORY_H_

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace plumo {

// The whole content of a file; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::random_device device;
    for (;;) {
      path_ = std::filesystem::temp_directory_path() /
              ("plumo-test-" + std::to_string(device()) + std::to_string(device()));
      // create_directory returns false when the name is taken, and another is tried; other errors
      // throw, so they cannot loop forever.
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~ScratchDirectory() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same directory a second time.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  void Write(const std::string& name, const std::string& content) const {
    // The temporary stream closes with the statement, so a program started next finds the whole
    // content.
    std::ofstream(path_ / name, std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const { return ReadWholeFile(path_ / name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

 private:
  std::filesystem::path path_;
};

}  // namespace plumo

#endif  // PLUMO_TESTS_SCRATCH_DIRECTORY_H_
