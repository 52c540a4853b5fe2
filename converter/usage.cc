/*
 * Supplies the converter's answers about itself as one ProgramTexts value. The caption, version
 * notice and manual's place come from shared constants and functions, so they change in one spot,
 * but the help is written out twice.
 */
#include "converter/usage.h"

#include "converter/messages.h"
#include "product/product.h"

namespace plumo {

// The members are filled by position, so the order here must follow ProgramTexts. The first help
// text is broken by hand to fit 79 columns; the second leaves its paragraphs unbroken and gives
// the options as sentences. A change to what the converter does has to be worded in both.
ProgramTexts ConverterTexts() {
  return {
      ConverterCaption(),
      "Usage: plumo1_2 [--help | --version]\n"
      "\n"
      "Converts a Plumo 1 data file into a store, once: reads Plumo.dat in the\n"
      "working directory and writes the store Plumo.ini beside it, with the number\n"
      "of entries it found in Sigs. An existing Plumo.ini is replaced, entries\n"
      "and settings too, once the new store is complete. It changes no other\n"
      "file. It reports the outcome in a message; exit status 0 after a\n"
      "conversion, 1 after a failure. Arguments other than these options are\n"
      "ignored.\n"
      "\n"
      "  -h, --help     show this help and exit\n"
      "      --version  show the version and exit\n"
      "\n"
      "The manual: " +
          std::string(kConverterManual) + "\n",
      VersionText("plumo1_2", kProductVersion, kCopyrightNotice),
      "Usage: plumo1_2 [--help | --version]\n"
      "\n"
      "Converts a Plumo 1 data file into a store, once: reads Plumo.dat in the working "
      "directory and writes the store Plumo.ini beside it, with the number of entries it "
      "found in Sigs. An existing Plumo.ini is replaced, entries and settings too, once the "
      "new store is complete. It changes no other file. It reports the outcome in a message; exit "
      "status "
      "0 after a conversion, 1 after a failure. Arguments other than these options are "
      "ignored.\n"
      "\n"
      "--help or -h: shows this help.\n"
      "--version: shows the version.\n"
      "\n"
      "The manual: " +
          std::string(kConverterManual) + "\n",
      "Usage: plumo1_2 [--help | --version]",
  };
}

}  // namespace plumo
