#ifndef PLUMO_PLATFORM_LOOPBACK_PEER_WIN32_H_
#define PLUMO_PLATFORM_LOOPBACK_PEER_WIN32_H_

#include <cstdint>
#include <string>

namespace plumo {

// Platform::LoopbackPeerIsThisUser on Windows: the process that owns the other end, from
// the system's table of TCP connections, and the user of its token.
bool Win32LoopbackPeerIsThisUser(uintptr_t socket, std::string* reason);

// Whether the process `pid` runs as this process's token user. False, with *reason, for
// a process that cannot be opened or whose token cannot be read.
bool ProcessIsThisUser(uint32_t pid, std::string* reason);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_LOOPBACK_PEER_WIN32_H_
