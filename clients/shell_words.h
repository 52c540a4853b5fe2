#ifndef PLUMO_CLIENTS_SHELL_WORDS_H_
#define PLUMO_CLIENTS_SHELL_WORDS_H_

#include <string>
#include <string_view>
#include <vector>

namespace plumo {

// The words a POSIX shell would make of `command`, by its quotes ('…', "…", \) and
// blanks alone: nothing is expanded, and an operator (|, ;, &&) is a word of its own
// only where blanks part it from the rest.
std::vector<std::string> ShellWords(std::string_view command);

// Whether `path` may be put inside single quotes on a line that a mail client reads and
// then hands to sh: no quote of either kind, no backslash, backtick or '$' (which the
// clients' own double quotes expand), no '#' or ';' (comments to some of them), and no
// control byte such as a line end.
bool QuotableForClients(std::string_view path);
// `path` in single quotes, for a path that QuotableForClients accepts.
std::string SingleQuoted(std::string_view path);

}  // namespace plumo

#endif  // PLUMO_CLIENTS_SHELL_WORDS_H_
