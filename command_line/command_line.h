#ifndef PLUMO_COMMAND_LINE_COMMAND_LINE_H_
#define PLUMO_COMMAND_LINE_COMMAND_LINE_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace plumo {

// What a program's arguments ask for. The programs need no arguments; launchers and
// shortcuts may pass some of their own, so anything not listed here is ignored.
enum class Request { kRun, kHelp, kVersion };

// The first of --help, -h and --version in argv[1..argc) decides; without one the
// program runs. `argv` is main's.
Request ReadRequest(int argc, const char* const* argv);

// What a program answers to --help and --version.
struct ProgramTexts {
  std::string caption;  // of the box that shows them where there is no standard output
  std::string help;     // for a terminal: lines end in LF, wrapped to fit 80 columns
  std::string version;
  // The help for that box, which wraps lines itself in a proportional font: a line for
  // each paragraph, and options that need no aligned columns.
  std::string box_help;
  std::string usage = {};  // "Usage: plumo [--help | …]", for a usage error
};

// The version text: "<program> (Plumo) <version>", then the copyright and the license.
std::string VersionText(std::string_view program, std::string_view version,
                        std::string_view copyright);

// Shows the text that `request` (kHelp or kVersion) asks for on standard output or,
// where nothing receives that output (a Windows program started from a shortcut), in
// a message box. Touches no file. Returns the exit code: 0, or 1 when the text could
// not be written.
int AnswerRequest(Platform& platform, Request request, const ProgramTexts& texts);

// Shows a usage error: "<program>: <error>", the usage line and where to read more, on
// standard error or, where nothing receives that (a Windows program started from a
// shortcut), in a message box. Returns the exit code of a usage error, 2.
int AnswerUsageError(Platform& platform, const ProgramTexts& texts, std::string_view program,
                     std::string_view error);

}  // namespace plumo

#endif  // PLUMO_COMMAND_LINE_COMMAND_LINE_H_
