#ifndef PLUMO_PLATFORM_ARGUMENT_QUOTING_WIN32_H_
#define PLUMO_PLATFORM_ARGUMENT_QUOTING_WIN32_H_

#include <string>

namespace plumo {

// Windows starts a program with one command line, which the C run time splits again.
// `argument` written into it so that this splitting gives it back unchanged: quoted
// when empty or holding blanks or quotes, with the backslashes before a quote doubled.
std::string QuoteCommandLineArgument(const std::string& argument);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_ARGUMENT_QUOTING_WIN32_H_
