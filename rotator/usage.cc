#include "rotator/usage.h"

#include "product/product.h"
#include "rotator/messages.h"

namespace plumo {

ProgramTexts RotatorTexts() {
  return {
      RotatorCaption(),
      "Usage: plumo [--help | --version]\n"
      "\n"
      "Gives every message a fresh e-mail signature: start plumo in place of the\n"
      "mail client. It reads the store Plumo.ini in the working directory, writes\n"
      "its header and one entry chosen at random to the file that SigFile names,\n"
      "does the same for Sig2File (or standard output when Sig2File is empty),\n"
      "starts the program or document that MailClient names, and exits. With Rev\n"
      "on it also writes Plumo.tmp in the working directory. It changes no other\n"
      "file. A failure is shown in a message and ends plumo with exit status 1.\n"
      "Arguments other than these options are ignored.\n"
      "\n"
      "  -h, --help     show this help and exit\n"
      "      --version  show the version and exit\n"
      "\n"
      "The manual: " +
          std::string(kRotatorManual) + "\n",
      VersionText("plumo", kProductVersion, kCopyrightNotice),
      // Shown where there is no standard output, so it speaks of none.
      "Usage: plumo [--help | --version]\n"
      "\n"
      "Gives every message a fresh e-mail signature: start plumo in place of the mail "
      "client. It reads the store Plumo.ini in the working directory, writes its header and "
      "one entry chosen at random to the file that SigFile names, and to the one that "
      "Sig2File names, if any, starts the program or document that MailClient names, and "
      "exits. With Rev on it also writes Plumo.tmp in the working directory. It changes no "
      "other file. A failure is shown in a message and ends plumo with exit status 1. "
      "Arguments other than these options are ignored.\n"
      "\n"
      "--help or -h: shows this help.\n"
      "--version: shows the version.\n"
      "\n"
      "The manual: " +
          std::string(kRotatorManual) + "\n",
  };
}

}  // namespace plumo
