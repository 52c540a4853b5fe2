#include "platform/loopback_peer_win32.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <string>

namespace plumo {
namespace {

class LoopbackPeer : public testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener_, INVALID_SOCKET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener_, 8), 0);
    int size = sizeof address_;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &size);
  }
  void TearDown() override {
    for (SOCKET s : {client_, accepted_, listener_}) {
      if (s != INVALID_SOCKET) closesocket(s);
    }
    WSACleanup();
  }

  SOCKET listener_ = INVALID_SOCKET;
  SOCKET client_ = INVALID_SOCKET;
  SOCKET accepted_ = INVALID_SOCKET;
  sockaddr_in address_{};
};

TEST_F(LoopbackPeer, AConnectionOfThisProcessIsThisUsers) {
  client_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_EQ(connect(client_, reinterpret_cast<sockaddr*>(&address_), sizeof address_), 0);
  accepted_ = accept(listener_, nullptr, nullptr);
  ASSERT_NE(accepted_, INVALID_SOCKET);
  std::string reason;
  // Under Wine, whose table names no process, this holds only by its exception.
  const bool ours = Win32LoopbackPeerIsThisUser(accepted_, &reason);
  EXPECT_TRUE(ours) << reason;
}

TEST(ProcessUser, ThisProcessIsThisUsersAndNoProcessIsNobodys) {
  std::string reason;
  EXPECT_TRUE(ProcessIsThisUser(GetCurrentProcessId(), &reason)) << reason;
  // The idle process, which the table names for what is left of a closed connection,
  // and a process id that no process has.
  for (DWORD pid : {DWORD{0}, DWORD{0xFFFFFFF0}}) {
    reason.clear();
    EXPECT_FALSE(ProcessIsThisUser(pid, &reason)) << pid;
    EXPECT_FALSE(reason.empty()) << pid;
  }
}

TEST_F(LoopbackPeer, WhatIsNoConnectionIsRefused) {
  std::string reason;
  EXPECT_FALSE(Win32LoopbackPeerIsThisUser(listener_, &reason));
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace plumo
