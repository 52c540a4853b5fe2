#include "rotator/usage.h"

#include "product/product.h"
#include "rotator/messages.h"

namespace plumo {

ProgramTexts RotatorTexts() {
  return {
      RotatorCaption(),
      "Usage: plumo [--help | --version | --watch [--every SECONDS | --stop]]\n"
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
      "With --watch, for mail clients that stay open, plumo starts no mail client:\n"
      "it writes both files and then keeps them fresh, writing the next signature\n"
      "each time another program has read a signature file (where the system tells\n"
      "of reads; on Windows every 30 seconds) and, with --every, at that interval.\n"
      "No entry comes again before every entry was used. It runs until SIGTERM,\n"
      "SIGINT or SIGHUP, or until plumo --watch --stop is run in the same directory,\n"
      "and then exits with status 0. One watcher runs for a store.\n"
      "\n"
      "  -h, --help           show this help and exit\n"
      "      --version        show the version and exit\n"
      "      --watch          keep the signature files fresh until stopped\n"
      "      --every SECONDS  with --watch: a new signature at this interval too\n"
      "      --stop           with --watch: stop the watcher of this store\n"
      "\n"
      "The manual: " +
          std::string(kRotatorManual) + "\n",
      VersionText("plumo", kProductVersion, kCopyrightNotice),
      // Shown where there is no standard output, so it speaks of none.
      "Usage: plumo [--help | --version | --watch [--every SECONDS | --stop]]\n"
      "\n"
      "Gives every message a fresh e-mail signature: start plumo in place of the mail "
      "client. It reads the store Plumo.ini in the working directory, writes its header and "
      "one entry chosen at random to the file that SigFile names, and to the one that "
      "Sig2File names, if any, starts the program or document that MailClient names, and "
      "exits. With Rev on it also writes Plumo.tmp in the working directory. It changes no "
      "other file. A failure is shown in a message and ends plumo with exit status 1. "
      "Arguments other than these options are ignored.\n"
      "\n"
      "With --watch, for mail clients that stay open, plumo starts no mail client: it "
      "writes both files and then keeps them fresh, writing the next signature every 30 "
      "seconds, or at the interval --every gives. No entry comes again before every entry "
      "was used. It runs until plumo --watch --stop is run in the same folder, or until "
      "the session ends. One watcher runs for a store.\n"
      "\n"
      "--help or -h: shows this help.\n"
      "--version: shows the version.\n"
      "--watch: keeps the signature files fresh until stopped.\n"
      "--every SECONDS: with --watch, a new signature at this interval.\n"
      "--stop: with --watch, stops the watcher of this store.\n"
      "\n"
      "The manual: " +
          std::string(kRotatorManual) + "\n",
  };
}

}  // namespace plumo
