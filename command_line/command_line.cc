/*
 * Recognizes the help and version options and delivers the answer to them or to a usage error.
 * ReadRequest only classifies the arguments; the two Answer functions use a standard stream where
 * there is one and a message box otherwise, and return the exit code.
 */
#include "command_line/command_line.h"

namespace plumo {

Request ReadRequest(int argc, const char* const* argv) {
  // Starts past the program's name; with an argc of 0 or 1 no argument is read.
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") return Request::kHelp;
    if (argument == "--version") return Request::kVersion;
  }
  return Request::kRun;
}

std::string VersionText(std::string_view program, std::string_view version,
                        std::string_view copyright) {
  return std::string(program) + " (Plumo) " + std::string(version) + "\nCopyright " +
         std::string(copyright) + "\nMIT License: free to use, change and share; no warranty.\n";
}

int AnswerRequest(Platform& platform, Request request, const ProgramTexts& texts) {
  const bool help = request == Request::kHelp;
  if (!platform.HasStandardOutput()) {
    const std::string& text = help ? texts.box_help : texts.version;
    // The box text loses its final line end and the inner ones become '\r': "a\nb\n" is shown as
    // "a\rb".
    std::string lines = text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
    for (char& c : lines) {
      if (c == '\n') c = '\r';
    }
    platform.ShowMessage(texts.caption, lines, MessageStyle::kInformation);
    return 0;
  }
  std::unique_ptr<File> output = platform.StandardOutput();
  int code = output->Write(help ? texts.help : texts.version);
  // Close stands first in the condition so that it runs even after a failed write; a failure of
  // either gives 1.
  if (output->Close() != 0 || code != 0) return 1;
  return 0;
}

int AnswerUsageError(Platform& platform, const ProgramTexts& texts, std::string_view program,
                     std::string_view error) {
  const std::string text = std::string(program) + ": " + std::string(error) + "\n" + texts.usage +
                           "\nRun '" + std::string(program) + " --help' to see the options.\n";
  // The write itself tells whether standard error received the text; false leads to the box.
  if (!platform.WriteStandardError(text)) {
    std::string lines = text.substr(0, text.size() - 1);
    for (char& c : lines) {
      if (c == '\n') c = '\r';
    }
    platform.ShowMessage(texts.caption, lines, MessageStyle::kWarning);
  }
  return 2;
}

}  // namespace plumo
