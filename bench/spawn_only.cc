// The floor of starting a program: a static program that starts /bin/true with glibc's
// posix_spawn, in a session of its own and with SIGPIPE at its default as plumo starts
// the mail client, waits until it has been loaded, and exits.
#include <signal.h>
#include <spawn.h>

extern char** environ;

int main(int argc, char** argv) {
  char* program = argc > 1 ? argv[1] : const_cast<char*>("/bin/true");
  char* arguments[] = {program, nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  pid_t pid;
  return posix_spawn(&pid, program, nullptr, &attributes, arguments, environ) == 0 ? 0 : 1;
}
