/*
 * Checks that the lookups name the right user, and none where no full socket is left: on live
 * loopback connections, on a fixed text of /proc/net/tcp, and on a socket with no connection. The
 * fixture listens on a free port; its tests connect a client, accept it, and turn the accepted
 * descriptor into the client's TcpSocketId with PeerOf. The live cases go through both lookups one
 * by one, so that the fallback cannot hide a failure of the first, and then through
 * PosixLoopbackPeerIsThisUser.
 */
#include "platform/loopback_peer_posix.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/other_user.h"
#include "tests/program_runner.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

// The ways to the owner of a socket, each asked alike.
struct Lookup {
  const char* name;
  std::function<std::optional<uid_t>(const TcpSocketId&, std::string*)> owner;
};

const std::vector<Lookup>& Lookups() {
  static const std::vector<Lookup> lookups = {{"sock_diag", SocketOwnerBySockDiag},
                                              {"/proc/net/tcp", SocketOwnerByProcTable}};
  return lookups;
}

class LoopbackPeer : public testing::Test {
 protected:
  void SetUp() override {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener_, 0);
    // Port 0 lets the kernel pick a free port; getsockname below reads which one, for the clients
    // to connect to.
    sockaddr_in address = Loopback(0);
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes handshakes for the backlog by itself, so one thread can call Connect
    // and then Accept without a deadlock.
    ASSERT_EQ(listen(listener_, 8), 0);
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  void TearDown() override {
    // Holds what Connect and Accept made; a test that closes one itself must take it out first.
    for (int fd : open_) close(fd);
    close(listener_);
  }

  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
  }

  int Connect() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(port_);
    // EXPECT and not ASSERT, which returns without a value and so cannot stand in a function that
    // returns one.
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    open_.push_back(fd);
    return fd;
  }

  // The next connection to the listener, within ten seconds; -1 without one.
  int Accept() {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 10000) != 1) return -1;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) open_.push_back(fd);
    return fd;
  }

  // The socket at the other end of the accepted `fd`.
  static TcpSocketId PeerOf(int fd) {
    sockaddr_in own{}, other{};
    socklen_t own_size = sizeof own, other_size = sizeof other;
    getsockname(fd, reinterpret_cast<sockaddr*>(&own), &own_size);
    getpeername(fd, reinterpret_cast<sockaddr*>(&other), &other_size);
    // Swapped: what is remote to the accepted socket is the client's own end.
    return {{other.sin_addr.s_addr, ntohs(other.sin_port)},
            {own.sin_addr.s_addr, ntohs(own.sin_port)}};
  }

  int listener_ = -1;
  uint16_t port_ = 0;
  std::vector<int> open_;
};

TEST_F(LoopbackPeer, AConnectionOfThisProcessIsThisUsers) {
  Connect();
  const int accepted = Accept();
  ASSERT_GE(accepted, 0);
  for (const Lookup& lookup : Lookups()) {
    std::string reason;
    EXPECT_EQ(lookup.owner(PeerOf(accepted), &reason), geteuid()) << lookup.name << ": " << reason;
  }
  std::string reason;
  EXPECT_TRUE(PosixLoopbackPeerIsThisUser(accepted, &reason)) << reason;
}

TEST_F(LoopbackPeer, AConnectionOfAnotherUserIsRefused) {
  OtherUser other;
  // Needs a second user to run the client as; without one the test is skipped, not failed.
  if (!other.made()) GTEST_SKIP() << kNoOtherUser;
  RunOptions options;
  options.time_limit_seconds = 20;
  options.while_running = [&](long) {
    const int accepted = Accept();
    // A failed ASSERT leaves only this lambda; the test goes on to the client's exit code.
    ASSERT_GE(accepted, 0);
    for (const Lookup& lookup : Lookups()) {
      std::string reason;
      EXPECT_EQ(lookup.owner(PeerOf(accepted), &reason), other.uid())
          << lookup.name << ": " << reason;
    }
    std::string reason;
    EXPECT_FALSE(PosixLoopbackPeerIsThisUser(accepted, &reason));
    // The uid in the reason shows that the owner was found and refused, not merely unknown.
    EXPECT_NE(reason.find(std::to_string(other.uid())), std::string::npos) << reason;
    // Ends the client's recv, so that the script finishes with status 0 and does not sit until the
    // time limit.
    shutdown(accepted, SHUT_RDWR);
  };
  // The client holds the connection until this end closes it.
  const char* client_script =
      "import socket, sys\n"
      "s = socket.create_connection(('127.0.0.1', int(sys.argv[1])))\n"
      "s.recv(1)\n";
  ProgramRun client =
      other.Run("/usr/bin/python3", {"-c", client_script, std::to_string(port_)}, options);
  EXPECT_EQ(client.exit_code, 0) << client.standard_error;
}

// What a closed end leaves names no owner: the kernel says user 0, which is root, who
// this test may well be.
TEST_F(LoopbackPeer, AClosedOtherEndHasNoOwner) {
  const int client = Connect();
  const int accepted = Accept();
  ASSERT_GE(accepted, 0);
  // Taken while the connection is whole, because its ends may no longer be readable once the
  // client is gone.
  const TcpSocketId peer = PeerOf(accepted);
  shutdown(client, SHUT_RDWR);
  char scrap;
  // Reading 0 bytes proves that the client's FIN has arrived. This end stays open, so the client's
  // side waits in FIN_WAIT2, and the close below leaves it without a file.
  ASSERT_EQ(read(accepted, &scrap, 1), 0);
  close(client);
  // Connect ran first, so the client is the first entry; left in, TearDown would close its number
  // a second time.
  open_.erase(open_.begin());
  for (const Lookup& lookup : Lookups()) {
    std::string reason;
    EXPECT_EQ(lookup.owner(peer, &reason), std::nullopt) << lookup.name;
    EXPECT_FALSE(reason.empty()) << lookup.name;
  }
  std::string reason;
  EXPECT_FALSE(PosixLoopbackPeerIsThisUser(accepted, &reason));
}

TEST(LoopbackPeerTable, TheRowOfTheExactEndsNamesTheOwner) {
  // Row 0 is a listener, rows 1 and 2 are open sockets of users 1001 and 1002, and rows 3 to 5 are
  // remains with inode 0. Row 5 still carries uid 1005, so a lookup that merely distrusted user 0
  // would fail there.
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode\n"
      "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        "
      "0 100 1 0000000000000000 100 0 0 10 0\n"
      "   1: 0100007F:A000 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1001        "
      "0 101 1 0000000000000000 20 4 30 10 -1\n"
      "   2: 0200007F:A001 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1002        "
      "0 102 1 0000000000000000 20 4 30 10 -1\n"
      "   3: 0100007F:A002 0100007F:1F90 06 00000000:00000000 03:00001770 00000000     0        "
      "0 0 3 0000000000000000\n"
      "   4: 0100007F:A004 0100007F:1F90 05 00000000:00000000 03:00001770 00000000     0        "
      "0 0 3 0000000000000000\n"
      "   5: 0100007F:A005 0100007F:1F90 05 00000000:00000000 02:00001770 00000000  1005        "
      "0 0 2 0000000000000000 20 4 30 10 -1\n";
  // The bytes 7F 00 00 01 in memory, which a little-endian kernel prints as 0100007F; the rows are
  // written for such a machine.
  const uint32_t loopback = htonl(INADDR_LOOPBACK);
  const uint32_t second = htonl(INADDR_LOOPBACK + 1);
  struct Case {
    const char* what;
    TcpSocketId id;
    std::optional<uid_t> owner;
  };
  const Case cases[] = {
      {"an open socket", {{loopback, 0xA000}, {loopback, 0x1F90}}, 1001},
      {"another loopback address", {{second, 0xA001}, {loopback, 0x1F90}}, 1002},
      {"the ends the other way round", {{loopback, 0x1F90}, {loopback, 0xA000}}, std::nullopt},
      {"another port", {{loopback, 0xA003}, {loopback, 0x1F90}}, std::nullopt},
      {"TIME_WAIT (user 0)", {{loopback, 0xA002}, {loopback, 0x1F90}}, std::nullopt},
      {"FIN_WAIT2 that waits out a close", {{loopback, 0xA004}, {loopback, 0x1F90}}, std::nullopt},
      {"a socket its program closed", {{loopback, 0xA005}, {loopback, 0x1F90}}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SocketOwnerInTcpTable(table, c.id), c.owner) << c.what;
  }
  EXPECT_EQ(SocketOwnerInTcpTable("", cases[0].id), std::nullopt);
  // The heading with its newline and no row after it: the newline is the last character, so the
  // parsing loop never starts.
  EXPECT_EQ(SocketOwnerInTcpTable(table.substr(0, table.find('\n') + 1), cases[0].id),
            std::nullopt);
}

TEST(LoopbackPeerSocket, WhatIsNoConnectionIsRefused) {
  const int unconnected = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::string reason;
  // The socket has an address family but no peer, so getpeername is what fails.
  EXPECT_FALSE(PosixLoopbackPeerIsThisUser(unconnected, &reason));
  EXPECT_FALSE(reason.empty());
  close(unconnected);
  // The same number once closed: now getsockname fails already.
  EXPECT_FALSE(PosixLoopbackPeerIsThisUser(unconnected, &reason));
}

}  // namespace
}  // namespace plumo
