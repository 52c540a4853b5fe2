#ifndef PLUMO_TESTS_OTHER_USER_H_
#define PLUMO_TESTS_OTHER_USER_H_

// Another local user, made for one test and removed after it: the attacker a shared
// machine has, whom root, as tests run, cannot pass for. Not made where it cannot be
// (not root, no useradd or runuser); a test then skips with kNoOtherUser.

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/program_runner.h"

namespace plumo {

inline constexpr const char* kNoOtherUser =
    "a second user cannot be made here (not root, or no useradd or runuser)";

class OtherUser {
 public:
  OtherUser() {
    if (geteuid() != 0 || access("/usr/sbin/useradd", X_OK) != 0 ||
        access("/usr/sbin/runuser", X_OK) != 0) {
      return;
    }
    static std::atomic<int> made_here{0};
    const std::string name =
        "plumo-other-" + std::to_string(getpid()) + "-" + std::to_string(made_here++);
    RunOptions options;
    options.arguments = {"--no-create-home", "--no-user-group", "--shell", "/bin/sh", name};
    if (RunProgram("/usr/sbin/useradd", options).exit_code != 0) return;
    name_ = name;
    if (const passwd* entry = getpwnam(name.c_str())) uid_ = entry->pw_uid;
  }
  ~OtherUser() {
    if (name_.empty()) return;
    RunOptions options;
    options.arguments = {name_};
    RunProgram("/usr/sbin/userdel", options);
  }
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;

  bool made() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  uid_t uid() const { return uid_; }

  // `program` with `arguments`, run as this user through runuser.
  ProgramRun Run(const std::string& program, const std::vector<std::string>& arguments,
                 RunOptions options) const {
    options.arguments = {"-u", name_, "--", program};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    return RunProgram("/usr/sbin/runuser", options);
  }

 private:
  std::string name_;
  uid_t uid_ = 0;
};

}  // namespace plumo

#endif  // PLUMO_TESTS_OTHER_USER_H_
