#ifndef PLUMO_PLATFORM_LOOPBACK_PEER_POSIX_H_
#define PLUMO_PLATFORM_LOOPBACK_PEER_POSIX_H_

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plumo {

// One end of an IPv4 TCP connection.
struct Ipv4Endpoint {
  uint32_t address = 0;  // as sockaddr_in holds it, in network order
  uint16_t port = 0;     // in host order
};

// A TCP socket, by the connection it is one end of.
struct TcpSocketId {
  Ipv4Endpoint own;
  Ipv4Endpoint other;
};

// The owner of the full TCP socket `id`, asked of the kernel through sock_diag. nullopt,
// with *reason, where it gives no answer: no netlink, no such socket, or only what is
// left of one its program closed, which has no owner.
std::optional<uid_t> SocketOwnerBySockDiag(const TcpSocketId& id, std::string* reason);

// The owner of `id` in `table`, the text of /proc/net/tcp; nullopt where no row of a full
// socket names it.
std::optional<uid_t> SocketOwnerInTcpTable(std::string_view table, const TcpSocketId& id);

// The owner of `id`, read from /proc/net/tcp; nullopt, with *reason, where it cannot.
std::optional<uid_t> SocketOwnerByProcTable(const TcpSocketId& id, std::string* reason);

// Platform::LoopbackPeerIsThisUser on Linux: sock_diag, else /proc/net/tcp, else no.
bool PosixLoopbackPeerIsThisUser(int socket, std::string* reason);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_LOOPBACK_PEER_POSIX_H_
