#ifndef PLUMO_HOST_MESSAGES_H_
#define PLUMO_HOST_MESSAGES_H_

#include <cstdint>
#include <string>

namespace plumo::host_message {

// What the host says to the add-on, in {"error": …}, and on standard error.
std::string OversizedRequest(uint32_t length);
std::string TruncatedRequest();
std::string NoHomeStore();
std::string RelativeStore(const std::string& path);
std::string ReadFailed(int code);
std::string WriteFailed(int code);

}  // namespace plumo::host_message

#endif  // PLUMO_HOST_MESSAGES_H_
