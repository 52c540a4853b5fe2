// The floor of a plumo run on a large store: a static program that draws one of the
// store's Sigs entries uniformly, reads the store from its start to that entry's
// separator line in 64 KiB reads, starts /bin/true as spawn_only does, and exits once
// it has been loaded. Separator lines (";") are found with memchr for ';', which the
// benchmark's entries never hold, so that the scan costs less than any real one.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

char buffer[1 << 16] __attribute__((aligned(4096)));

// Sigs= of the [Files] section and the offset of the first byte after "[Body]" in the
// first read, where the benchmark's stores hold them; 0 when either is missing.
uint64_t EntryCount(const char* bytes, size_t size, size_t* body) {
  const char* end = bytes + size;
  const char* body_line = static_cast<const char*>(memmem(bytes, size, "\n[Body]", 7));
  const char* sigs = static_cast<const char*>(memmem(bytes, size, "\nSigs=", 6));
  if (body_line == nullptr || sigs == nullptr || sigs > body_line) return 0;
  const char* after = static_cast<const char*>(memchr(body_line + 1, '\n', end - body_line - 1));
  if (after == nullptr) return 0;
  *body = after + 1 - bytes;
  return strtoull(sigs + 6, nullptr, 10);
}

uint64_t DrawBelow(uint64_t bound) {
  uint64_t value = 0;
  if (getrandom(&value, sizeof value, 0) != sizeof value) return 0;
  return value % bound;
}

// Reads on until the separator that closes entry `entry` (the body opens with one
// more). Returns false on a read failure or when the store ends first.
bool ReadToSeparator(int file, ssize_t got, size_t from, uint64_t separators) {
  char before = '\n';
  bool pending = false;  // a ';' after a line end ended the last read
  for (;;) {
    for (size_t i = from; i < static_cast<size_t>(got); ++i) {
      if (pending) {
        pending = false;
        if ((buffer[i] == '\r' || buffer[i] == '\n') && --separators == 0) return true;
      }
      const char* found = static_cast<const char*>(memchr(buffer + i, ';', got - i));
      if (found == nullptr) break;
      i = found - buffer;
      const char previous = i == 0 ? before : buffer[i - 1];
      if (previous != '\n') continue;
      if (i + 1 == static_cast<size_t>(got)) {
        pending = true;
      } else if ((buffer[i + 1] == '\r' || buffer[i + 1] == '\n') && --separators == 0) {
        return true;
      }
    }
    before = buffer[got - 1];
    got = read(file, buffer, sizeof buffer);
    if (got <= 0) return false;
    from = 0;
  }
}

bool StartTrue() {
  char program[] = "/bin/true";
  char* arguments[] = {program, nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  pid_t pid;
  return posix_spawn(&pid, program, nullptr, &attributes, arguments, environ) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const int file = open(argv[1], O_RDONLY);
  if (file < 0) return 1;
  const ssize_t got = read(file, buffer, sizeof buffer);
  if (got <= 0) return 1;
  size_t body = 0;
  const uint64_t entries = EntryCount(buffer, got, &body);
  if (entries == 0) return 1;
  const uint64_t entry = DrawBelow(entries) + 1;
  if (!ReadToSeparator(file, got, body, entry + 1)) return 1;
  return StartTrue() ? 0 : 1;
}
