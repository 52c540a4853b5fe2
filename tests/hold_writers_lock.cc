// Holds the writers' lock of the store it is given, taken as every writer takes it,
// until its standard input ends: another program that keeps a store busy, for the tests.
// Prints "held" once it has the lock.

#include <cstdio>
#include <iostream>

#include "platform/platform.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hold_writers_lock STORE\n");
    return 2;
  }
  std::unique_ptr<plumo::Platform> platform = plumo::MakeSystemPlatform();
  int code = 0;
  std::unique_ptr<plumo::WriterLock> lock = platform->TryLockWriters(argv[1], &code);
  if (!lock) {
    std::fprintf(stderr, "hold_writers_lock: cannot take the lock of %s: %d\n", argv[1], code);
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (std::cin.get() != std::char_traits<char>::eof()) {
  }
  return 0;
}
