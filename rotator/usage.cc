/*
 * Builds the texts plumo gives about itself, with one help text for standard output and another
 * for a message box. Both start from kUsageLine and end with a line for each entry of
 * RotatorOptionTable, so a new entry appears in both lists without an edit here. The usage line
 * and the paragraphs between are written by hand, and a change in behaviour has to be carried into
 * them.
 */
#include "rotator/usage.h"

#include "product/product.h"
#include "rotator/messages.h"
#include "rotator/rotator_options.h"

namespace plumo {

namespace {

// It ends without a newline: RotatorTexts adds two, one to end the line and one for the blank line
// after it. A newline here would also become a trailing space in UsageForABox.
constexpr char kUsageLine[] =
    "Usage: plumo [--help | --version]\n"
    "   or: plumo [--watch [--every SECONDS | --stop]] [--store FILE] [FILTER]...\n"
    "   or: plumo --print [--store FILE] [--to ADDR]... [--from ADDR] [--kind KIND]\n"
    "             [FILTER]...";

// The usage for a box, which wraps lines itself: one paragraph.
std::string UsageForABox() {
  std::string usage = kUsageLine;
  // The search resumes where the text was just replaced, which now holds a space, so it moves on
  // to the next newline.
  for (size_t at = usage.find('\n'); at != std::string::npos; at = usage.find('\n', at)) {
    // The newline goes together with the indent of the next line: before "or:" that is 1 newline
    // and 3 spaces, so 4 characters become one space.
    usage.replace(at, usage.find_first_not_of(' ', at + 1) - at, " ");
  }
  return usage;
}

// "  -h, --help           show this help and exit", a line for each option.
std::string OptionLines() {
  std::string lines;
  for (const RotatorOption& option : RotatorOptionTable()) {
    std::string name = option.long_name;
    // Joined before the padding is worked out, so that the value's length counts toward the
    // column.
    if (option.value) name += std::string(" ") + option.value;
    // Six spaces stand in for a one-letter short name with its dash and comma, keeping the long
    // names in line.
    lines += option.short_name ? std::string("  -") + option.short_name + ", " : "      ";
    // Names are padded to 17 characters: --help has 6 and gets 11 spaces. A longer name still gets
    // one space to part it from its help, and the size test keeps the unsigned subtraction from
    // wrapping.
    lines += name + std::string(name.size() < 17 ? 17 - name.size() : 1, ' ') + option.help + "\n";
  }
  return lines;
}

// "--help or -h: shows this help.", a line for each option.
std::string BoxOptionLines() {
  std::string lines;
  for (const RotatorOption& option : RotatorOptionTable()) {
    lines += option.long_name;
    if (option.value) lines += std::string(" ") + option.value;
    if (option.short_name) lines += std::string(" or -") + option.short_name;
    // The wording comes from box_help, not from the help that OptionLines uses, so an option has
    // two texts to keep in step.
    lines += std::string(": ") + option.box_help + "\n";
  }
  return lines;
}

}  // namespace

// The values fill ProgramTexts by position: caption, full help, version, box help, usage line. The
// full help carries its own line breaks, while the box help breaks only between paragraphs and
// options. Figures in the prose, such as the 30 seconds and the exit statuses, are plain text and
// do not follow the code.
ProgramTexts RotatorTexts() {
  return {
      RotatorCaption(),
      std::string(kUsageLine) +
          "\n"
          "\n"
          "Gives every message a fresh e-mail signature: start plumo in place of the\n"
          "mail client. It reads the store Plumo.ini in the working directory, writes\n"
          "its header and one entry chosen at random to the file that SigFile names,\n"
          "does the same for Sig2File (or standard output when Sig2File is empty),\n"
          "starts the program or document that MailClient names (nothing when it is\n"
          "empty), and exits. With Rev on it also writes Plumo.tmp in the working\n"
          "directory. It changes no other file. A failure is shown in a message and\n"
          "ends plumo with exit status 1.\n"
          "Other arguments are ignored, but an unknown option is a usage error: plumo\n"
          "says so and ends with exit status 2.\n"
          "\n"
          "With --watch, for mail clients that stay open, plumo starts no mail client:\n"
          "it writes both files and then keeps them fresh, writing the next signature\n"
          "each time another program has read a signature file (where the system tells\n"
          "of reads; on Windows every 30 seconds) and, with --every, at that interval.\n"
          "No entry comes again before every entry was used. It runs until SIGTERM,\n"
          "SIGINT or SIGHUP, or until plumo --watch --stop is run in the same directory,\n"
          "and then exits with status 0. One watcher runs for a store.\n"
          "\n"
          "With --print, for mail clients that run a command for each message, plumo\n"
          "writes one signature to standard output, chosen by the first rule of the\n"
          "store's [Rules] section that matches --to, --from and --kind, and writes no\n"
          "file. A failure goes to standard error, with exit status 1.\n"
          "\n"
          "--store names the store; relative names in it then start in its folder.\n"
          "A FILTER (--tag TAG, --no-tag TAG, --max-lines N) narrows the draw; where no\n"
          "entry passes, the tags asked for and the line limit are dropped, never a\n"
          "--no-tag, and plumo says so on standard error.\n"
          "\n" +
          OptionLines() +
          "\n"
          "The manual: " +
          std::string(kRotatorManual) + "\n",
      VersionText("plumo", kProductVersion, kCopyrightNotice),
      // Shown where there is no standard output, so it speaks of none.
      UsageForABox() +
          "\n"
          "\n"
          "Gives every message a fresh e-mail signature: start plumo in place of the mail "
          "client. It reads the store Plumo.ini in the working directory, writes its header and "
          "one entry chosen at random to the file that SigFile names, and to the one that "
          "Sig2File names, if any, starts the program or document that MailClient names "
          "(nothing when it is empty), and exits. With Rev on it also writes Plumo.tmp in the "
          "working directory. It changes no "
          "other file. A failure is shown in a message and ends plumo with exit status 1. "
          "Other arguments are ignored, but an unknown option is a usage error: plumo says so "
          "and ends with exit status 2.\n"
          "\n"
          "With --watch, for mail clients that stay open, plumo starts no mail client: it "
          "writes both files and then keeps them fresh, writing the next signature every 30 "
          "seconds, or at the interval --every gives. No entry comes again before every entry "
          "was used. It runs until plumo --watch --stop is run in the same folder, or until "
          "the session ends. One watcher runs for a store.\n"
          "\n"
          "With --print, for mail clients that run a command for each message, plumo prints one "
          "signature chosen by the store's rules, and writes no file.\n"
          "\n"
          "--store names the store; relative names in it then start in its folder. A FILTER "
          "(--tag TAG, --no-tag TAG, --max-lines N) narrows the draw.\n"
          "\n" +
          BoxOptionLines() +
          "\n"
          "The manual: " +
          std::string(kRotatorManual) + "\n",
      kUsageLine,
  };
}

}  // namespace plumo
