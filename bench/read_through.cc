// The floor of plumo --print: a static program that reads the file it is given through,
// in pieces as plumo's reader takes them, and exits.
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const int file = open(argv[1], O_RDONLY);
  if (file < 0) return 1;
  static char buffer[1 << 16];
  ssize_t got;
  while ((got = read(file, buffer, sizeof buffer)) > 0) {
  }
  return got < 0 ? 1 : 0;
}
