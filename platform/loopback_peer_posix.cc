/*
 * Tells which user owns the other end of an IPv4 TCP connection, and whether that is this
 * process's effective user. PosixLoopbackPeerIsThisUser reads both ends of its socket, swaps them
 * to name the peer's, and asks sock_diag; /proc/net/tcp is read only when that yields no owner.
 * Both ways compare the addresses and ports of both ends and pass what they find through HasOwner,
 * so the remains of a closed socket give nullopt instead of user 0. An owner that stays unknown
 * counts as a refusal, with the reason in words.
 */
#include "platform/loopback_peer_posix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plumo {

namespace {

// What is left of a socket its program closed has no file (inode 0), and the kernel
// reports the owner of what waits out TIME_WAIT as user 0, root.
constexpr int kTimeWait = 6;
// Linux's state for a handshake that has not yet become a full socket.
constexpr int kNewSynReceived = 12;

// Neither test replaces the other: what waits in FIN_WAIT2 after a close has state 5, which passes
// both state checks, and only its inode 0 gives it away.
bool HasOwner(int state, unsigned long inode) {
  return inode != 0 && state != kTimeWait && state != kNewSynReceived;
}

// Closes its descriptor on every way out of a function. It cannot be copied, since two owners
// would close one number twice, the second time perhaps after its reuse.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads errno, so it must run before another system call, such as a Descriptor's close, can change
// it.
std::string Said(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string Spelt(const Ipv4Endpoint& end) {
  char address[INET_ADDRSTRLEN] = "?";
  in_addr in{end.address};
  inet_ntop(AF_INET, &in, address, sizeof address);
  return std::string(address) + ":" + std::to_string(end.port);
}

// sock_diag gives ports in network order and TcpSocketId holds them in host order, so only the
// ports are converted; addresses are in network order on both sides.
bool SameSocket(const inet_diag_sockid& found, const TcpSocketId& id) {
  return found.idiag_src[0] == id.own.address && ntohs(found.idiag_sport) == id.own.port &&
         found.idiag_dst[0] == id.other.address && ntohs(found.idiag_dport) == id.other.port;
}

// The answer to one request, from the kernel alone: another process may send to this
// socket's port too, but never as port 0.
std::optional<uid_t> ReadSockDiagAnswer(int fd, const TcpSocketId& id, uint32_t sequence,
                                        std::string* reason) {
  // The bytes are read in place as an nlmsghdr, so the buffer needs that type's alignment.
  alignas(nlmsghdr) char buffer[8192];
  for (;;) {
    sockaddr_nl sender{};
    socklen_t sender_size = sizeof sender;
    // The kernel queued its answer before sendto returned.
    const ssize_t got = recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&sender), &sender_size);
    if (got < 0) {
      if (errno == EINTR) continue;
      *reason = errno == EAGAIN ? "sock_diag gave no answer" : Said("sock_diag");
      return std::nullopt;
    }
    if (sender.nl_pid != 0) continue;
    auto* message = reinterpret_cast<nlmsghdr*>(buffer);
    // One datagram can carry several messages; NLMSG_NEXT takes each one's padded length off
    // `left`, and NLMSG_OK stops before a header or body that does not fit.
    for (size_t left = static_cast<size_t>(got); NLMSG_OK(message, left);
         message = NLMSG_NEXT(message, left)) {
      if (message->nlmsg_seq != sequence) continue;
      // The kernel reports failure as a negative errno, hence the minus sign: -ENOENT, for no such
      // socket, is put in words as ENOENT.
      if (message->nlmsg_type == NLMSG_ERROR) {
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
        *reason = std::string("sock_diag: ") + std::strerror(-error->error);
        return std::nullopt;
      }
      // The length is checked before the cast below, so that no field is read past the message's
      // end.
      if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
          message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        continue;
      }
      const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
      // The kernel may answer with a listening socket when no connection matches, so the ends are
      // compared again. After a mismatch the outer loop reads on, and an empty queue ends it with
      // "gave no answer".
      if (found->idiag_family != AF_INET || !SameSocket(found->id, id)) continue;
      if (!HasOwner(found->idiag_state, found->idiag_inode)) {
        *reason = "the other end is closed";
        return std::nullopt;
      }
      return found->idiag_uid;
    }
  }
}

}  // namespace

std::optional<uid_t> SocketOwnerBySockDiag(const TcpSocketId& id, std::string* reason) {
  Descriptor diag(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (diag.get() < 0) {
    *reason = Said("no sock_diag");
    return std::nullopt;
  }
  constexpr uint32_t kSequence = 1;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } asked{};
  // The 16-byte header is already a multiple of netlink's alignment, so the request follows it
  // without padding and the struct's size is the message's length.
  asked.header.nlmsg_len = sizeof asked;
  asked.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  asked.header.nlmsg_flags = NLM_F_REQUEST;
  asked.header.nlmsg_seq = kSequence;
  asked.request.sdiag_family = AF_INET;
  asked.request.sdiag_protocol = IPPROTO_TCP;
  // One bit for each TCP state, all set: the state is judged by HasOwner from the answer.
  asked.request.idiag_states = ~0u;
  // One socket, by its exact ends: its source is its own end.
  asked.request.id.idiag_sport = htons(id.own.port);
  asked.request.id.idiag_dport = htons(id.other.port);
  asked.request.id.idiag_src[0] = id.own.address;
  asked.request.id.idiag_dst[0] = id.other.address;
  // Without a cookie the kernel matches by the ends alone.
  asked.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  asked.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  // nl_pid stays 0, which addresses the kernel.
  kernel.nl_family = AF_NETLINK;
  if (sendto(diag.get(), &asked, sizeof asked, 0, reinterpret_cast<sockaddr*>(&kernel),
             sizeof kernel) != static_cast<ssize_t>(sizeof asked)) {
    *reason = Said("sock_diag");
    return std::nullopt;
  }
  return ReadSockDiagAnswer(diag.get(), id, kSequence, reason);
}

std::optional<uid_t> SocketOwnerInTcpTable(std::string_view table, const TcpSocketId& id) {
  // Each row after the heading: "sl: own-address:port other-address:port state ... uid
  // timeout inode ..."; an address is the 32 bits as they lie in memory, in hexadecimal.
  size_t start = table.find('\n');
  // `start` is the newline before the next row. A last row without a newline gives npos as `end`:
  // substr then stops at the text's end, and the loop ends after that row.
  while (start != std::string_view::npos && start + 1 < table.size()) {
    const size_t end = table.find('\n', start + 1);
    const std::string row(table.substr(start + 1, end - start - 1));
    // Moved on before the row is parsed, since the `continue` below would otherwise meet the same
    // row forever.
    start = end;
    unsigned own_address, own_port, other_address, other_port, state;
    unsigned long owner, inode;
    // Starred fields are read but neither stored nor counted, so a whole row gives 7; a shorter or
    // malformed one is passed over.
    if (std::sscanf(row.c_str(), " %*u: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %lu %*d %lu",
                    &own_address, &own_port, &other_address, &other_port, &state, &owner,
                    &inode) != 7) {
      continue;
    }
    if (own_address == id.own.address && own_port == id.own.port &&
        other_address == id.other.address && other_port == id.other.port) {
      if (!HasOwner(static_cast<int>(state), inode)) return std::nullopt;
      return static_cast<uid_t>(owner);
    }
  }
  return std::nullopt;
}

std::optional<uid_t> SocketOwnerByProcTable(const TcpSocketId& id, std::string* reason) {
  Descriptor file(open("/proc/net/tcp", O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    *reason = Said("/proc/net/tcp");
    return std::nullopt;
  }
  std::string table;
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(file.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      *reason = Said("/proc/net/tcp");
      return std::nullopt;
    }
    // Rows are parsed only once the whole text is here, so a read may end in the middle of one.
    table.append(buffer, static_cast<size_t>(got));
  }
  std::optional<uid_t> owner = SocketOwnerInTcpTable(table, id);
  if (!owner) *reason = "/proc/net/tcp names no open socket " + Spelt(id.own);
  return owner;
}

bool PosixLoopbackPeerIsThisUser(int socket, std::string* reason) {
  sockaddr_in own{}, other{};
  socklen_t own_size = sizeof own, other_size = sizeof other;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&own), &own_size) != 0 ||
      getpeername(socket, reinterpret_cast<sockaddr*>(&other), &other_size) != 0) {
    *reason = Said("the connection's ends");
    return false;
  }
  // A longer IPv6 address would be cut to fit sockaddr_in, but its family still comes through.
  if (own.sin_family != AF_INET || other.sin_family != AF_INET) {
    *reason = "not an IPv4 connection";
    return false;
  }
  // The other end's socket: its own end is our peer.
  const TcpSocketId peer{{other.sin_addr.s_addr, ntohs(other.sin_port)},
                         {own.sin_addr.s_addr, ntohs(own.sin_port)}};
  // Kept apart so that, when both ways fail, the log line can say why each did.
  std::string by_netlink, by_table;
  std::optional<uid_t> owner = SocketOwnerBySockDiag(peer, &by_netlink);
  if (!owner) owner = SocketOwnerByProcTable(peer, &by_table);
  if (!owner) {
    *reason =
        "the owner of " + Spelt(peer.own) + " is unknown (" + by_netlink + "; " + by_table + ")";
    return false;
  }
  // The match is exact: even root's socket is refused unless this process runs as root.
  if (*owner != geteuid()) {
    *reason = Spelt(peer.own) + " is user " + std::to_string(*owner) + "'s";
    return false;
  }
  return true;
}

}  // namespace plumo
