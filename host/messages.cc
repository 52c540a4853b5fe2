/*
 * Builds the host's own messages as single lines without a line end, which the caller adds where
 * it needs one. ReadFailed and WriteFailed carry the program's name because they go straight to
 * standard error; the others are worded for an error answer.
 */
#include "host/messages.h"

#include "host/native_frames.h"
#include "product/product.h"

namespace plumo::host_message {

// `length` is the announced one: 65537 gives "65537 bytes long; at most 65536 are read".
std::string OversizedRequest(uint32_t length) {
  return "the request is " + std::to_string(length) + " bytes long; at most " +
         std::to_string(kLongestRequest) + " are read";
}

std::string TruncatedRequest() { return "the request ended before its announced length"; }

std::string NoHomeStore() {
  return "no store named, and the system does not tell where the home store " +
         std::string(kHomeStore) + " is";
}

std::string RelativeStore(const std::string& path) {
  return "the store " + path + " is no full path; name it from the root";
}

std::string ReadFailed(int code) {
  return "plumo-thunderbird-host: reading the requests failed (code " + std::to_string(code) + ")";
}

std::string WriteFailed(int code) {
  return "plumo-thunderbird-host: writing an answer failed (code " + std::to_string(code) + ")";
}

}  // namespace plumo::host_message
