// plumo-edit writing into a pipe whose reader stops early, as `plumo-edit list | head -1`.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/editor_e2e_fixture.h"

extern char** environ;

namespace plumo {
namespace {

struct HeadRun {
  int exit_code = -1;  // -1: it did not end in time and was killed
  std::string first_line;
};

// Runs plumo-edit in `directory` with its standard output into a pipe, reads the first
// line from it and closes the pipe, as `head -1` does; standard error goes to `errors`.
HeadRun RunIntoHead(const std::string& directory, const std::vector<std::string>& arguments,
                    const std::string& errors) {
  HeadRun run;
  int ends[2];
  if (pipe(ends) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<std::string> argv_text = {PLUMO_EDIT_EXE};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, PLUMO_EDIT_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    return run;
  }
  char byte;
  while (read(ends[0], &byte, 1) == 1 && byte != '\n') run.first_line += byte;
  close(ends[0]);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Each printing command, on a store whose every printout is far larger than a pipe's
// buffer: 20 000 entries whose lines plumo cuts, the first one of 20 000 lines.
TEST_F(EditorEndToEnd, ReaderThatStopsEarlyIsNoFailure) {
  Init({"--lf"});
  std::string store = dir.Read("Plumo.ini");
  const std::string line(90, 'x');
  for (int i = 0; i < 20000; ++i) store += line + "\n";
  store += ";\n";
  for (int i = 2; i <= 20000; ++i) store += std::to_string(i) + line + "\n;\n";
  dir.Write("Plumo.ini", store);
  ASSERT_EQ(Edit({"set", "Sigs", "20000"}).exit_code, 0);

  const struct {
    std::vector<std::string> arguments;
    int exit_code;  // check finds the long lines
  } cases[] = {
      {{"list"}, 0}, {{"export"}, 0}, {{"show", "1"}, 0}, {{"preview", "1"}, 0}, {{"check"}, 1},
  };
  for (const auto& [arguments, exit_code] : cases) {
    HeadRun run = RunIntoHead(dir.path().string(), arguments, dir / "errors");
    EXPECT_EQ(run.exit_code, exit_code) << arguments[0];
    EXPECT_FALSE(run.first_line.empty()) << arguments[0];
    EXPECT_EQ(dir.Read("errors"), "") << arguments[0];
  }
}

}  // namespace
}  // namespace plumo
