#ifndef PLUMO_STORE_MESSAGES_H_
#define PLUMO_STORE_MESSAGES_H_

#include <string>

namespace plumo {

// The first line of the I/O-error message of both programs, spelled as users have
// always seen it.
inline std::string IoErrorText(int code) {
  return "An I/O error occured.  Error#: " + std::to_string(code);
}

}  // namespace plumo

#endif  // PLUMO_STORE_MESSAGES_H_
