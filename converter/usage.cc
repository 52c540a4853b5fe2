#include "converter/usage.h"

#include "converter/messages.h"
#include "product/product.h"

namespace plumo {

ProgramTexts ConverterTexts() {
  return {
      ConverterCaption(),
      "Usage: plumo1_2 [--help | --version]\n"
      "\n"
      "Converts a Plumo 1 data file into a store, once: reads Plumo.dat in the\n"
      "working directory and writes the store Plumo.ini beside it, with the number\n"
      "of entries it found in Sigs. The new store takes the place of an existing\n"
      "Plumo.ini only once it is complete. It changes no other file. It reports\n"
      "the outcome in a message; exit status 0 after a conversion, 1 after a\n"
      "failure. Arguments other than these options are ignored.\n"
      "\n"
      "  -h, --help     show this help and exit\n"
      "      --version  show the version and exit\n"
      "\n"
      "The manual: " +
          std::string(kConverterManual) + "\n",
      VersionText("plumo1_2", kProductVersion, kCopyrightNotice),
  };
}

}  // namespace plumo
