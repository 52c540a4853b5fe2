// plumo without its files: a static program that starts the mail client as plumo does,
// waiting until it has been loaded, and exits. Its time is the part of a plumo run that
// no reading can save.
#include "platform/launch_posix.h"

int main(int argc, char** argv) {
  return plumo::StartDetached(argc > 1 ? argv[1] : "true") ? 0 : 1;
}
