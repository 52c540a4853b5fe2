// The owner of a loopback connection's other end on Windows.

#include "platform/loopback_peer_win32.h"

// winsock2.h before windows.h, which would bring the old winsock.h; iphlpapi.h after both.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <optional>
#include <vector>

#include "platform/token_user_win32.h"

namespace plumo {

namespace {

std::string Failed(const std::string& what) {
  return what + " failed (error " + std::to_string(GetLastError()) + ")";
}

std::string Spelt(const sockaddr_in& end) {
  char address[INET_ADDRSTRLEN] = "?";
  in_addr in = end.sin_addr;
  inet_ntop(AF_INET, &in, address, sizeof address);
  return std::string(address) + ":" + std::to_string(ntohs(end.sin_port));
}

// The TOKEN_USER of `process`'s token; empty where it cannot be read.
// The process whose socket has its own end at `own` and the other at `other`.
std::optional<DWORD> OwningProcess(const sockaddr_in& own, const sockaddr_in& other,
                                   std::string* reason) {
  std::vector<unsigned char> table(sizeof(MIB_TCPTABLE_OWNER_PID));
  DWORD result = ERROR_INSUFFICIENT_BUFFER;
  // The table may grow between the call that sizes it and the one that fills it.
  for (int attempt = 0; attempt < 8 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
    ULONG size = static_cast<ULONG>(table.size());
    result = GetExtendedTcpTable(table.data(), &size, FALSE, AF_INET,
                                 TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
    if (result == ERROR_INSUFFICIENT_BUFFER) table.resize(size + 16 * sizeof(MIB_TCPROW_OWNER_PID));
  }
  if (result != NO_ERROR) {
    *reason = "the table of TCP connections cannot be read (error " + std::to_string(result) + ")";
    return std::nullopt;
  }
  const auto* rows = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(table.data());
  for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = rows->table[i];
    // The ports are in network order, in the low 16 bits.
    if (row.dwLocalAddr == own.sin_addr.s_addr &&
        static_cast<u_short>(row.dwLocalPort) == own.sin_port &&
        row.dwRemoteAddr == other.sin_addr.s_addr &&
        static_cast<u_short>(row.dwRemotePort) == other.sin_port &&
        row.dwState != MIB_TCP_STATE_TIME_WAIT) {
      return row.dwOwningPid;
    }
  }
  *reason = "no open connection from " + Spelt(own);
  return std::nullopt;
}

}  // namespace

namespace {

bool RunsUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

bool Win32LoopbackPeerIsThisUser(uintptr_t socket, std::string* reason) {
  const SOCKET connection = static_cast<SOCKET>(socket);
  sockaddr_in own{}, other{};
  int own_size = sizeof own, other_size = sizeof other;
  if (getsockname(connection, reinterpret_cast<sockaddr*>(&own), &own_size) != 0 ||
      getpeername(connection, reinterpret_cast<sockaddr*>(&other), &other_size) != 0) {
    *reason = "the connection's ends are unknown (error " + std::to_string(WSAGetLastError()) + ")";
    return false;
  }
  if (own.sin_family != AF_INET || other.sin_family != AF_INET) {
    *reason = "not an IPv4 connection";
    return false;
  }
  // The other end's socket: its own end is our peer.
  std::optional<DWORD> pid = OwningProcess(other, own, reason);
  // Wine names no process in its table, and cannot tell its users apart: its
  // processes are whoever's runs them. Windows names the process of every live end.
  if (pid == 0u && RunsUnderWine()) return true;
  return pid && ProcessIsThisUser(*pid, reason);
}

bool ProcessIsThisUser(uint32_t pid, std::string* reason) {
  Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process.get()) {
    *reason = Failed("opening process " + std::to_string(pid) + ", the other end,");
    return false;
  }
  std::vector<unsigned char> theirs = TokenUserOf(process.get());
  std::vector<unsigned char> ours = TokenUserOf(GetCurrentProcess());
  if (theirs.empty() || ours.empty()) {
    *reason = Failed("reading the user of process " + std::to_string(pid));
    return false;
  }
  if (!EqualSid(SidIn(theirs), SidIn(ours))) {
    *reason = "process " + std::to_string(pid) + ", the other end, is another user's";
    return false;
  }
  return true;
}

}  // namespace plumo
