#ifndef PLUMO_PRODUCT_MESSAGES_H_
#define PLUMO_PRODUCT_MESSAGES_H_

#include <string>

namespace plumo {

// The first line of the I/O-error message of plumo and plumo1_2, spelled as users have
// always seen it.
inline std::string IoErrorText(int code) {
  return "An I/O error occured.  Error#: " + std::to_string(code);
}

}  // namespace plumo

#endif  // PLUMO_PRODUCT_MESSAGES_H_
