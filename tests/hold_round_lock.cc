// Takes the saved round's lock of the store it is given, as a draw takes it, and holds
// it until its standard input ends: another program that holds a round, for the tests.
// Prints "held" once it has the lock; exits with 1 and the code when it cannot.

#include <cstdio>
#include <iostream>

#include "platform/platform.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hold_round_lock STORE\n");
    return 2;
  }
  std::unique_ptr<plumo::Platform> platform = plumo::MakeSystemPlatform();
  int code = 0;
  std::unique_ptr<plumo::RoundLock> lock = platform->TryLockRound(argv[1], 100, &code);
  if (!lock) {
    std::printf("cannot: %d\n", code);
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (std::cin.get() != std::char_traits<char>::eof()) {
  }
  return 0;
}
