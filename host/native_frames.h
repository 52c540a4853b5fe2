#ifndef PLUMO_HOST_NATIVE_FRAMES_H_
#define PLUMO_HOST_NATIVE_FRAMES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace plumo {

// Native messaging's frames: a 32-bit length in the machine's own byte order, then that
// many bytes of UTF-8 JSON.

// The longest request read: a request is a few addresses, and a longer one is answered
// with an error, never held whole.
inline constexpr uint32_t kLongestRequest = 64 * 1024;
// The longest answer Thunderbird takes from a host (1 MB); a longer one ends the
// connection on its side.
inline constexpr size_t kLongestAnswer = 1024 * 1024;

struct Frame {
  enum class Kind {
    kMessage,    // `body` holds it
    kOversized,  // longer than kLongestRequest; read past, not kept
    kEnd,        // the input ended before a frame began
    kTruncated,  // the input ended inside a frame
    kReadFailed  // `code` says why
  };
  Kind kind = Kind::kEnd;
  std::string body;
  uint32_t length = 0;  // as the frame announced it
  int code = 0;
};

// Reads frames from `input`, however its reads split them.
class FrameReader {
 public:
  explicit FrameReader(File& input) : input_(input) {}
  Frame Next();

 private:
  // Reads up to `size` bytes into `data` (or past them, when it is null), stopping only
  // at the end of the input or a failure. Returns how many were read.
  size_t ReadFully(char* data, size_t size, int* code);

  File& input_;
};

// The frame that carries `json`.
std::string FrameOf(std::string_view json);

}  // namespace plumo

#endif  // PLUMO_HOST_NATIVE_FRAMES_H_
