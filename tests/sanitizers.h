#ifndef PLUMO_TESTS_SANITIZERS_H_
#define PLUMO_TESTS_SANITIZERS_H_

// Whether the programs under test run under AddressSanitizer (the sanitize preset builds
// the tests and the programs alike). Its runtime keeps freed memory aside, so memory is
// not measured there, and it makes system calls of its own, which faults injected into
// every call of a kind would hit.

namespace plumo {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

}  // namespace plumo

#endif  // PLUMO_TESTS_SANITIZERS_H_
